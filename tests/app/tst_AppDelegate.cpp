// The application delegate in this process, answering the desktop's calls made
// with gdbus on the test session's bus: activation, the desktop actions, and the
// update check's dialog.
#include "AppTestbed.h"

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/ApplicationDBusService.h"
#include "app/LaunchRequest.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/TrayIcon.h"
#include "session/RecordingViewModel.h"
#include "support/DesktopSession.h"
#include "ui/shell/UpdateCheckDialog.h"
#include "updates/UpdateManager.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTest>

namespace {

// The starting exit code of -1 is what a call that did not end in time returns, so comparing it
// with 0 fails.
struct CallResult {
    int exitCode = -1;
    QString output;
};

// A call of the application object by another process, while this one serves it.
CallResult callApplication(const QString& method, const QStringList& arguments) {
    QProcess gdbus;
    // gdbus writes an error reply to its error channel; merged, the text of a refusal lands in
    // output.
    gdbus.setProcessChannelMode(QProcess::MergedChannels);
    gdbus.start(QStringLiteral("gdbus"),
                QStringList{"call", "--session", "--dest", ApplicationDBusService::serviceName,
                            "--object-path", ApplicationDBusService::objectPath, "--method",
                            ApplicationDBusService::interfaceName + "." + method} +
                    arguments);
    // The wait keeps this process's event loop turning. A blocking waitForFinished would leave the
    // call unanswered, since the object being called lives in this very thread.
    if (!QTest::qWaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, 15000))
        return {};
    return {gdbus.exitCode(), QString::fromUtf8(gdbus.readAll())};
}

// The arguments are in GVariant text form: the action's name, "[]" for no parameter and "{}" for
// no platform data.
CallResult activateAction(const QString& name) {
    return callApplication(QStringLiteral("ActivateAction"), {name, "[]", "{}"});
}

// Searches the top-level widgets because the case has no pointer to the dialog; gives null when
// none is visible.
UpdateCheckDialog* visibleUpdateDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<UpdateCheckDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

// One controller, bus name and delegate serve all the cases. A case that needs the window closed
// or minimised does that itself first.
class tst_AppDelegate : public QObject {
    Q_OBJECT
public:
    // Kept by reference: the session belongs to main and must outlive the test.
    explicit tst_AppDelegate(const DesktopSession& desktop) : m_desktop(desktop) {}

private:
    const DesktopSession& m_desktop;
    std::unique_ptr<AppTestbed> m_bed;
    std::unique_ptr<AppController> m_app;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<AppDelegate> m_delegate;

    MainWindow* window() const { return m_app->window(); }

private slots:
    void initTestCase() {
        QVERIFY2(m_desktop.failure().isEmpty(), qPrintable(m_desktop.failure()));
        m_bed = std::make_unique<AppTestbed>();
        UserDefaults::standard().set(QStringLiteral("onboardingComplete"), true);
        m_app = std::make_unique<AppController>(m_bed->services());
        m_instance = std::make_unique<SingleInstance>();
        // Only the primary instance owns the bus name, so without this claim the gdbus calls would
        // not reach this process. The delegate then takes the service of this instance.
        QCOMPARE(m_instance->claim(LaunchRequest{}), SingleInstance::Claim::primary);
        m_delegate =
            std::make_unique<AppDelegate>(*m_app, m_instance->service(), m_bed->services(), m_bed->updates);
        m_delegate->applicationDidFinishLaunching(LaunchRequest{});
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY(m_app->isSceneBuilt());
        // The main content announces the dock menu once it is on screen.
        QTRY_VERIFY(m_delegate->trayIcon().menu());
        // Several cases close the only window and then expect a call to be answered.
        QVERIFY(!QApplication::quitOnLastWindowClosed());
    }

    // The delegate goes first, since it was given references to both the controller and the
    // instance's service.
    void cleanupTestCase() {
        m_bed->finishAnyMeeting();
        m_delegate.reset();
        m_instance.reset();
        m_app.reset();
    }

    void cleanup() {
        m_bed->finishAnyMeeting();
        // A dialog left open would be found by the next case that looks for one.
        if (UpdateCheckDialog* dialog = visibleUpdateDialog())
            delete dialog;
    }

    void newMeetingStartsAMeetingThroughTheRecordingRequest() {
        CommandSpy spy({CommandNames::StartNewRecording});
        // Closed first, so that the visible window at the end is the action's doing.
        window()->close();
        const CallResult call = activateAction(QStringLiteral("new-meeting"));
        QCOMPARE(call.exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_bed->session().isRecording(), 30000);
        QCOMPARE(spy.names(), QStringList{CommandNames::StartNewRecording});
        QVERIFY(window()->isVisible());
        QCOMPARE(m_app->navigationState().selectedSidebarItem(), Sidebar::NavigationItem::meetings);
    }

    void openingShowsTheWindowOnTheMeetingsTab_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("open") << "open";
        QTest::newRow("view-all-notes") << "view-all-notes";
    }
    void openingShowsTheWindowOnTheMeetingsTab() {
        QFETCH(QString, action);
        window()->close();
        QVERIFY(!window()->isVisible());
        QCOMPARE(activateAction(action).exitCode, 0);
        QTRY_VERIFY(window()->isVisible());
        QCOMPARE(m_app->navigationState().selectedSidebarItem(), Sidebar::NavigationItem::meetings);
    }

    void activationRestoresAMinimisedWindow() {
        window()->showMinimized();
        QTRY_VERIFY(window()->isMinimized());
        QCOMPARE(callApplication(QStringLiteral("Activate"), {"{}"}).exitCode, 0);
        QTRY_VERIFY(!window()->isMinimized());
        QVERIFY(window()->isVisible());
    }

    void openingAddressesOnlyActivates() {
        window()->close();
        // The file need not exist. The check is that Open with a list of addresses is accepted and
        // brings the window back, as Activate does.
        QCOMPARE(callApplication(QStringLiteral("Open"), {"['file:///tmp/notes.txt']", "{}"}).exitCode, 0);
        QTRY_VERIFY(window()->isVisible());
    }

    void checkingForUpdatesShowsTheOutcomeAndTheLastCheck() {
        QCOMPARE(activateAction(QStringLiteral("check-for-updates")).exitCode, 0);
        QTRY_VERIFY(visibleUpdateDialog());
        // Not modal, so the main window stays usable beside it.
        QVERIFY(!visibleUpdateDialog()->isModal());
        const auto labels = visibleUpdateDialog()->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
            return label->text() == PackagedUpdater::managedByPackageMessage;
        }));
        QVERIFY(m_bed->updates.lastCheckedDate().has_value());
        // The tray menu's update line follows on a later turn.
        QTRY_COMPARE(m_delegate->trayIcon().menu()->actions().at(5)->text(),
                     "Last checked: " + m_bed->updates.lastCheckedText());
        // Index 5 is the sixth entry, separators included, so an entry added above it moves this
        // line. It is disabled because it only informs.
        QVERIFY(!m_delegate->trayIcon().menu()->actions().at(5)->isEnabled());
    }

    void anUnknownActionIsRefused() {
        const CallResult call = activateAction(QStringLiteral("dance"));
        // The error reply makes gdbus exit with a code other than 0.
        QVERIFY(call.exitCode != 0);
        QVERIFY2(call.output.contains(QStringLiteral("Unknown action: dance")), qPrintable(call.output));
    }
};

// Written out instead of QTEST_MAIN because the session has to exist before the QApplication.
// Declared first, it is also destroyed last, after the test and the application.
int main(int argc, char** argv) {
    // The test session's bus: its keyring answers the session's credential reads
    // (a private bus that ends under a pending read would end the process).
    DesktopSession desktop(DesktopSession::keepSessionBus);
    QApplication application(argc, argv);
    tst_AppDelegate test(desktop);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AppDelegate.moc"
