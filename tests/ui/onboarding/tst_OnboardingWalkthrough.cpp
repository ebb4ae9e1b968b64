// A fresh profile walks through the first run by keyboard and mouse: under a
// private X display with a window manager, on a PulseAudio test daemon, with
// the keychain in the private D-Bus session of the test services. The walk
// itself runs the application (its set-up and application object, as the
// program does) in a process of its own and drives it with real X input;
// then the real program is started a second time on the same profile.
#include "ai/KeychainManager.h"
#include "ai/StoredCredentials.h"
#include "app/AppController.h"
#include "app/ApplicationSetup.h"
#include "app/CompositionRoot.h"
#include "app/MainWindow.h"
#include "platform/Keychain.h"
#include "platform/Paths.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/AudioHarness.h"
#include "support/DesktopSession.h"
#include "support/OwnedProcess.h"
#include "support/PostedWork.h"
#include "support/TemporaryHome.h"
#include "ui/components/AppButton.h"
#include "ui/components/AppTextField.h"
#include "ui/onboarding/APIKeyStepView.h"
#include "ui/onboarding/CheckButton.h"
#include "ui/onboarding/OnboardingCoordinator.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/PermissionsStepView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <algorithm>

namespace {

// Set in the walking process.
constexpr auto walkerVariable = "BQ_ONBOARDING_WALKER";
// The first-run window is larger than the test display; the walk runs scaled down.
constexpr double scale = 0.6;
const QString typedKey = QStringLiteral("sk-walk-0123456789abcdefghijklmnopqrstuvwxyz");

bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

bool xdotool(const QStringList& arguments) {
    return runTool(QStringLiteral("xdotool"), arguments);
}

} // namespace

// The walk, in the application's own process.
class FirstRunWalker : public QObject {
    Q_OBJECT
private:
    // Counts the key releases the application receives.
    class KeyReleases : public QObject {
    public:
        int count = 0;

    protected:
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyRelease && event->spontaneous())
                ++count;
            return false;
        }
    };

    MainWindow* m_window = nullptr;
    KeyReleases m_keyReleases;

    OnboardingView* onboarding() const { return m_window->findChild<OnboardingView*>(); }
    OnboardingStep step() const { return onboarding()->coordinator().currentStep(); }

    // A real click in the middle of the widget, at the display's pixels.
    static bool click(QWidget* widget) {
        if (!widget)
            return false;
        const QPointF centre = QPointF(widget->mapToGlobal(widget->rect().center())) * widget->devicePixelRatioF();
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(qRound(centre.x())),
                        QString::number(qRound(centre.y())), QStringLiteral("click"), QStringLiteral("1")});
    }

    bool noButtonIsDown() const {
        const auto buttons = onboarding() ? onboarding()->findChildren<QAbstractButton*>() : QList<QAbstractButton*>();
        return std::none_of(buttons.begin(), buttons.end(), [](QAbstractButton* button) { return button->isDown(); });
    }

    // A key sent through the display has done its work once the application has
    // had its release and the button it pressed, if any, is up again: a button's
    // shortcut clicks it after a short press animation.
    bool key(const QString& name) {
        const int before = m_keyReleases.count;
        if (!xdotool({QStringLiteral("key"), name}))
            return false;
        const bool handled =
            QTest::qWaitFor([&] { return m_keyReleases.count > before && noButtonIsDown(); }, 10000);
        runPostedWork();
        return handled;
    }

    static bool type(const QString& text) {
        return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
    }

    // The sound server gets a microphone and speakers, as a user plugging them in.
    static bool connectDevices() {
        const QList<QStringList> commands{
            {QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=walk_speakers")},
            {QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
             QStringLiteral("source_name=walk_microphone")},
            {QStringLiteral("set-default-sink"), QStringLiteral("walk_speakers")},
            {QStringLiteral("set-default-source"), QStringLiteral("walk_microphone")}};
        for (const auto& command : commands)
            if (!runTool(QStringLiteral("pactl"), command))
                return false;
        return true;
    }

private slots:
    void aFirstRunEndsInTheMainView() {
        qApp->installEventFilter(&m_keyReleases);
        AppController controller(CompositionRoot::shared().services());
        controller.showWindow();
        m_window = controller.window();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                         QString::number(m_window->winId())}));
        // The content comes on the turn after the window's first paint.
        QTRY_VERIFY(onboarding());
        QVERIFY(!controller.isShowingMainContent());

        // Welcome: the keyboard starts on its button, and Return presses it.
        QTRY_VERIFY(onboarding()->stepView()->findChild<AppButton*>(QStringLiteral("welcomeButton"))->hasFocus());
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_COMPARE(step(), OnboardingStep::permissions);

        // Permissions, with nothing to record yet: Return waits, Left goes back.
        QVERIFY(key(QStringLiteral("Return")));
        QCOMPARE(step(), OnboardingStep::permissions);
        QVERIFY(key(QStringLiteral("Left")));
        QCOMPARE(step(), OnboardingStep::welcome);
        QVERIFY(click(onboarding()->stepView()->findChild<AppButton*>(QStringLiteral("welcomeButton"))));
        QTRY_VERIFY(qobject_cast<PermissionsStepView*>(onboarding()->stepView()));
        QVERIFY(!onboarding()->primaryButton()->isEnabled());
        QVERIFY(connectDevices());
        QTRY_VERIFY_WITH_TIMEOUT(onboarding()->primaryButton()->isEnabled(), 30000);
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_COMPARE(step(), OnboardingStep::apiKey);

        // The AI step: a key typed into the field, which keeps the left arrow; checked by the button.
        auto* apiKeyStep = qobject_cast<APIKeyStepView*>(onboarding()->stepView());
        QVERIFY(apiKeyStep);
        QVERIFY(click(apiKeyStep->keyField()->lineEdit()));
        QTRY_VERIFY(apiKeyStep->keyField()->lineEdit()->hasFocus());
        QVERIFY(type(typedKey));
        QTRY_COMPARE(onboarding()->coordinator().apiKey(), typedKey);
        QVERIFY(key(QStringLiteral("Left")));
        QCOMPARE(step(), OnboardingStep::apiKey);
        QVERIFY(click(apiKeyStep->checkButton()));
        QTRY_VERIFY(onboarding()->coordinator().apiKeyValidated());
        QTRY_COMPARE(step(), OnboardingStep::completion);

        // Completion: Back by mouse to the AI step, which starts in the key
        // field; Return there checks the key again and moves on; then "Get Started".
        QVERIFY(click(onboarding()->backButton()));
        QTRY_COMPARE(step(), OnboardingStep::apiKey);
        QTRY_VERIFY((apiKeyStep = qobject_cast<APIKeyStepView*>(onboarding()->stepView())) &&
                    apiKeyStep->keyField()->lineEdit()->hasFocus());
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(step(), OnboardingStep::completion, 20000);
        QCOMPARE(onboarding()->primaryButton()->text(), QStringLiteral("Get Started"));
        QVERIFY(click(onboarding()->primaryButton()));
        QTRY_VERIFY(controller.isShowingMainContent());
        auto* split = m_window->findChild<QWidget*>(QStringLiteral("MainSplitView"));
        QVERIFY(split);
        QTRY_VERIFY(split->isVisible());

        // The checked key reaches the keychain once the settings have saved it.
        QTRY_COMPARE_WITH_TIMEOUT(Keychain::read(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey")).value(),
                                  std::optional(typedKey.toUtf8()), 10000);
    }
};

class tst_OnboardingWalkthrough : public QObject {
    Q_OBJECT
private:
    static bool clearCredentials() {
        for (const auto provider : APIProviders::allCases)
            if (const auto account = KeychainManager::account(provider); account && !KeychainManager::remove(*account))
                return false;
        return true;
    }

    // The minimum width the window of a running program asks for, at the display's pixels.
    static int minimumWidthOf(qint64 processId) {
        QByteArray windows;
        if (!runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                 QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                 QString::number(processId)},
                     &windows))
            return -1;
        QByteArray hints;
        if (!runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::fromUtf8(windows.split('\n').first()),
                                               QStringLiteral("WM_NORMAL_HINTS")},
                     &hints))
            return -1;
        const auto match = QRegularExpression(QStringLiteral("minimum size: (\\d+) by"))
                               .match(QString::fromUtf8(hints));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    static QProcessEnvironment applicationEnvironment() {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        return environment;
    }

private slots:
    void initTestCase() {
        if (!inPrivateTestSession())
            QSKIP("needs the private keyring and sound server of scripts/with-test-services");
    }

    void aFreshProfileWalksThroughAndStartsInTheMainViewAfterwards() {
        TemporaryHome home;
        QVERIFY(clearCredentials());
        const QByteArray keyringBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        DesktopSession desktop(DesktopSession::display);
        QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
        // The keychain stays in the private session of the test services.
        qputenv("DBUS_SESSION_BUS_ADDRESS", keyringBus);
        AudioHarness audio(AudioHarness::Devices::none);
        QVERIFY(audio.isReady());

        OwnedProcess walker;
        auto environment = applicationEnvironment();
        environment.insert(QString::fromLatin1(walkerVariable), QStringLiteral("1"));
        walker.setProcessEnvironment(environment);
        walker.setProcessChannelMode(QProcess::MergedChannels);
        walker.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(walker.waitForFinished(180000));
        const QByteArray report = walker.readAll();
        QVERIFY2(walker.exitStatus() == QProcess::NormalExit && walker.exitCode() == 0, report.constData());

        UserDefaults settings(SettingsFileWriter::shared(),
                              QDir(Paths::configDirectory()).filePath(QStringLiteral("defaults.json")));
        QCOMPARE(settings.boolean(QStringLiteral("onboardingComplete")), std::optional<bool>(true));
        QCOMPARE(settings.boolean(QStringLiteral("hasCompletedOnboardingBefore")), std::optional<bool>(true));
        const QString dataFolder = QDir(home.path()).filePath(QStringLiteral("Documents/BrindleQuorum"));
        QCOMPARE(settings.string(QStringLiteral("dataStoragePath")), std::optional(dataFolder));
        QVERIFY(QDir(dataFolder).exists());

        // The second start goes straight to the main view.
        OwnedProcess application;
        application.setProcessEnvironment(applicationEnvironment());
        application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        application.start(QStringLiteral(BQ_APPLICATION_BINARY), {});
        QVERIFY(application.waitForStarted());
        const int mainWidth = qRound(MainWindow::mainMinimumSize.width() * scale);
        QTRY_COMPARE_WITH_TIMEOUT(minimumWidthOf(application.processId()), mainWidth, 30000);
        application.terminate();
        QVERIFY(application.waitForFinished(20000));
        QCOMPARE(UserDefaults(SettingsFileWriter::shared(), settings.filePath())
                     .boolean(QStringLiteral("onboardingComplete")),
                 std::optional<bool>(true));
        QVERIFY(clearCredentials());
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(walkerVariable)) {
        QApplication application(argc, argv);
        ApplicationSetup::prepare();
        CompositionRoot services;
        FirstRunWalker walker;
        return QTest::qExec(&walker, argc, argv);
    }
    QCoreApplication application(argc, argv);
    tst_OnboardingWalkthrough test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_OnboardingWalkthrough.moc"
