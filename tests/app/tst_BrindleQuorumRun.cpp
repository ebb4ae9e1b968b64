// The application for real: on an X display with a window manager, a private
// sound server and fresh homes. The built BrindleQuorum program is started as
// a user starts it, and driven with real key presses; one test also runs the
// same application object in this process to read what its window shows.
#include "BuiltProgram.h"
#include "DesktopRun.h"
#include "StoredMeetings.h"

#include "app/AppController.h"
#include "app/CompositionRoot.h"
#include "app/MainWindow.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "support/AudioHarness.h"
#include "ui/shell/SidebarRecordingControls.h"
#include "ui/shell/SidebarView.h"

#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

constexpr int waitMs = 30000;

// What the program printed, or nothing when it failed.
std::optional<QString> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(waitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool press(const QString& windowId, const QString& keys) {
    return run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId}) &&
           run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

// The smallest size the window lets the window manager give it.
QSize minimumSize(const QString& windowId) {
    static const QRegularExpression minimum(QStringLiteral("minimum size: (\\d+) by (\\d+)"));
    const auto match = minimum.match(
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId, QStringLiteral("WM_NORMAL_HINTS")})
            .value_or(QString()));
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize(-1, -1);
}

int minimumWidth(const QString& windowId) {
    return minimumSize(windowId).width();
}

// The menu bar, and with it the shortcuts, is in place once the window's
// minimum height has grown by the bar's height.
bool hasMenus(const QString& windowId) {
    return minimumSize(windowId).height() > MainWindow::mainMinimumSize.height();
}

const QJsonObject onboarded = BuiltProgram::onboarded();

} // namespace

class tst_BrindleQuorumRun : public QObject {
    Q_OBJECT
public:
    explicit tst_BrindleQuorumRun(AudioHarness& audio) : m_audio(audio) {}

private:
    AudioHarness& m_audio;

    // The program's window once it is mapped, or "" when none appeared.
    static QString windowOf(BuiltProgram& app) {
        app.start();
        (void)QTest::qWaitFor([&] { return app.hasWindow(); }, waitMs);
        return app.window();
    }

private slots:
    void aFreshHomeStartsIntoTheOnboarding() {
        BuiltProgram app;
        const QString window = windowOf(app);
        QVERIFY(!window.isEmpty());
        QTRY_COMPARE(minimumWidth(window), MainWindow::onboardingMinimumSize.width());
    }

    void anOnboardedHomeStartsIntoTheMainView() {
        BuiltProgram app(onboarded);
        const QString window = windowOf(app);
        QVERIFY(!window.isEmpty());
        QTRY_COMPARE(minimumWidth(window), MainWindow::mainMinimumSize.width());
    }

    void ctrlRRecordsAMeetingAndCtrlSSavesItsNote() {
        BuiltProgram app(onboarded);
        const QString window = windowOf(app);
        QVERIFY(!window.isEmpty());
        // The menus come with the content, just after the window's first paint.
        QTRY_COMPARE(minimumWidth(window), MainWindow::mainMinimumSize.width());
        QTRY_VERIFY_WITH_TIMEOUT(hasMenus(window), waitMs);
        QVERIFY(press(window, QStringLiteral("ctrl+r")));
        // The program records the microphone and the system sound on the sound server.
        QTRY_VERIFY_WITH_TIMEOUT(m_audio.recordStreamCount() >= 2, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(app.stored().count, 1, waitMs);
        // Recorded a second or more: the meeting's row keeps its duration while it runs.
        QTRY_VERIFY_WITH_TIMEOUT(app.stored().longest >= 1.0, waitMs);
        QVERIFY(press(window, QStringLiteral("ctrl+s")));
        QTRY_COMPARE_WITH_TIMEOUT(m_audio.recordStreamCount(), 0, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(app.stored().longest >= 1.0, waitMs);
        QCOMPARE(app.stored().count, 1);
        QVERIFY(app.isRunning());
    }

    // The same application object in this process, so the window can be read.
    void theSidebarCardShowsRecordingAndTheClock() {
        auto& defaults = UserDefaults::standard();
        for (auto it = onboarded.begin(); it != onboarded.end(); ++it)
            defaults.set(it.key(), it.value());
        AppController controller(CompositionRoot::shared().services());
        controller.showWindow();
        MainWindow* window = controller.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(controller.isSceneBuilt());
        const QString id = QString::number(window->winId());
        RecordingViewModel& session = RecordingViewModel::shared();

        QVERIFY(press(id, QStringLiteral("ctrl+r")));
        QTRY_VERIFY_WITH_TIMEOUT(session.isRecording(), waitMs);
        const auto meeting = session.activeMeetingNoteId();
        // The running meeting is on screen with its own controls; on the Settings tab the card shows.
        QVERIFY(press(id, QStringLiteral("ctrl+comma")));
        QTRY_COMPARE(controller.navigationState().selectedSidebarItem(), Sidebar::NavigationItem::settings);
        auto* card = window->findChild<SidebarRecordingControls*>();
        QTRY_VERIFY(card && card->isVisible());
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("recordingState"))->text(), QStringLiteral("Recording"));
        auto* clock = card->findChild<QLabel*>(QStringLiteral("recordingClock"));
        // The clock runs: a busy machine may show a second late, so no exact reading is awaited.
        QTRY_VERIFY_WITH_TIMEOUT(clock->text() >= QStringLiteral("00:02"), 10000);
        const QString reached = clock->text();
        QTRY_VERIFY_WITH_TIMEOUT(clock->text() > reached, 3000);

        QVERIFY(press(id, QStringLiteral("ctrl+s")));
        QTRY_VERIFY_WITH_TIMEOUT(!session.isRecording() && !session.activeMeetingNoteId(), waitMs);
        QTRY_VERIFY(!card->isVisible());
        const auto notes = DatabaseManager::shared().loadNotes();
        QVERIFY(notes);
        QCOMPARE(notes.value().size(), 1);
        QCOMPARE(notes.value().first().id, *meeting);
        QVERIFY(notes.value().first().totalMeetingTime >= 3.0);
    }
};

int main(int argc, char** argv) {
    // A desktop with room for the window's own sizes.
    return DesktopRun::inThisProcess(argc, argv, QSize(1920, 1200), [&](AudioHarness& audio) {
        tst_BrindleQuorumRun test(audio);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_BrindleQuorumRun.moc"
