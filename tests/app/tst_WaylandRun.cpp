// The application on a Wayland desktop (sway, headless, without Xwayland), as
// on a desktop whose session starts Wayland by default: after the onboarding
// the window fills its tile when tiled and lies on the screen when floating,
// at 1366 x 768 and at 1920 x 1080 with 150 %; a second launch from a
// launcher and a notification's action bring it forward with their activation
// tokens, and the tray's Open with one of its own (sway marks it urgent by
// default, and focuses it when told to); and
// the general settings say which sources this desktop can't watch.
#include "WaylandSession.h"

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/ApplicationDBusService.h"
#include "app/ApplicationSetup.h"
#include "app/CompositionRoot.h"
#include "app/LaunchRequest.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "session/MeetingDetectionService.h"
#include "session/MeetingDetectionViewModel.h"
#include "session/RecordingViewModel.h"
#include "support/AudioHarness.h"
#include "support/DesktopSession.h"
#include "support/NotificationServerMock.h"
#include "support/TemporaryHome.h"
#include "ui/onboarding/OnboardingCoordinator.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/GeneralPane.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <cstdio>

namespace {

constexpr int waitMs = 30000;

QRect rectOf(const QJsonObject& window, const char* key) {
    const QJsonObject r = window.value(QLatin1String(key)).toObject();
    return QRect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                 r.value(QStringLiteral("width")).toInt(), r.value(QStringLiteral("height")).toInt());
}

QString describe(const QJsonObject& window) {
    const QRect outer = rectOf(window, "rect");
    const QRect inner = rectOf(window, "window_rect");
    const QRect drawn = rectOf(window, "geometry");
    return QStringLiteral("%1 window at %2,%3 %4x%5, its program's part %6x%7, drawn %8x%9")
        .arg(window.value(QStringLiteral("floating")).toBool() ? QStringLiteral("floating") : QStringLiteral("tiled"))
        .arg(outer.x())
        .arg(outer.y())
        .arg(outer.width())
        .arg(outer.height())
        .arg(inner.width())
        .arg(inner.height())
        .arg(drawn.width())
        .arg(drawn.height());
}

} // namespace

class tst_WaylandRun : public QObject {
    Q_OBJECT
public:
    tst_WaylandRun(WaylandSession& wayland, CompositionRoot& root, SingleInstance& instance)
        : m_wayland(wayland), m_root(root), m_instance(instance) {}

private:
    WaylandSession& m_wayland;
    CompositionRoot& m_root;
    SingleInstance& m_instance;
    std::unique_ptr<AppController> m_app;
    std::unique_ptr<AppDelegate> m_delegate;

    QJsonObject shown() { return m_wayland.window(QCoreApplication::applicationPid()); }
    // Waits until sway shows what `shows` looks for, timed by the clock: each look asks sway anew.
    static bool swayShows(const std::function<bool()>& shows) { return QTest::qWaitFor(shows, waitMs); }
    bool isFocused() { return shown().value(QStringLiteral("focused")).toBool(); }
    bool isUrgent() { return shown().value(QStringLiteral("urgent")).toBool(); }

    // Puts the window on workspace 2 and the user on workspace 1, where it can't be seen.
    void sendAway() {
        QVERIFY(m_wayland.command(QStringLiteral("[pid=%1] move to workspace 2, urgent disable; workspace 1")
                                      .arg(QCoreApplication::applicationPid())));
        QVERIFY(swayShows([this] { return !isFocused() && !isUrgent(); }));
    }

    // Starts the application as a launch does, its window showing.
    void launch() {
        m_app = std::make_unique<AppController>(m_root.services());
        m_delegate = std::make_unique<AppDelegate>(*m_app, m_instance.service(), m_root.services(), m_root.updateManager());
        m_delegate->applicationDidFinishLaunching(LaunchRequest{});
        QVERIFY(swayShows([this] { return !shown().isEmpty(); }));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->isSceneBuilt(), waitMs);
    }

    // The program started again from a launcher, handing `token` over; its
    // exit code. This process serves the handover meanwhile.
    int launchAgain(const QString& token) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
        QProcess second;
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(BQ_APP_BINARY), {});
        if (!QTest::qWaitFor([&second] { return second.state() == QProcess::NotRunning; }, waitMs))
            return -1;
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland")); }

    void cleanup() {
        m_delegate.reset();
        m_app.reset();
    }

    void theWindowFillsItsTileOrLiesOnTheScreenAfterTheOnboarding_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("floating");
        // Tiled first: sway's rule for floating windows stays once made.
        QTest::newRow("tiled at 1366x768") << QSize(1366, 768) << 1.0 << false;
        QTest::newRow("tiled at 1920x1080 and 150 %") << QSize(1920, 1080) << 1.5 << false;
        QTest::newRow("floating at 1366x768") << QSize(1366, 768) << 1.0 << true;
        QTest::newRow("floating at 1920x1080 and 150 %") << QSize(1920, 1080) << 1.5 << true;
    }
    void theWindowFillsItsTileOrLiesOnTheScreenAfterTheOnboarding() {
        QFETCH(QSize, screen);
        QFETCH(double, scale);
        QFETCH(bool, floating);
        QVERIFY(m_wayland.command(QStringLiteral("output HEADLESS-1 resolution %1x%2 scale %3")
                                      .arg(screen.width())
                                      .arg(screen.height())
                                      .arg(scale)));
        if (floating)
            QVERIFY(m_wayland.command(QStringLiteral("for_window [title=\"^BrindleQuorum$\"] floating enable")));
        const QSize logical = m_wayland.logicalScreen();
        QTRY_COMPARE(QGuiApplication::primaryScreen()->size(), logical);
        UserDefaults::standard().set(QStringLiteral("onboardingComplete"), false);
        launch();
        OnboardingView* onboarding = nullptr;
        QTRY_VERIFY((onboarding = m_app->window()->findChild<OnboardingView*>()));
        // The user reads the onboarding in the window as the compositor laid it out.
        QJsonObject window;
        const auto laidOut = [&] {
            window = shown();
            return rectOf(window, "window_rect").size() == m_app->window()->size();
        };
        QVERIFY2(swayShows(laidOut), qPrintable(describe(window)));
        onboarding->coordinator().completeOnboarding();
        QTRY_VERIFY_WITH_TIMEOUT(m_app->isShowingMainContent(), waitMs);

        const QRect onScreen(QPoint(0, 0), logical);
        // The window takes the whole of its part: tiled, the tile's; floating,
        // the part sway sized to it. (sway's "geometry", what the program last
        // drew, lags behind on a headless sway, which paints no frames while
        // nothing else changes on its screen.)
        const auto settled = [&] {
            return laidOut() && window.value(QStringLiteral("floating")).toBool() == floating &&
                   onScreen.contains(rectOf(window, "rect"));
        };
        QVERIFY2(swayShows(settled), qPrintable(describe(window)));
        // Floating, it has the main view's room; tiled, its tile's.
        QVERIFY2(m_app->window()->width() >= MainWindow::mainMinimumSize.width(), qPrintable(describe(window)));
        printf("On a screen of %dx%d logical pixels: %s; the window %dx%d\n", logical.width(), logical.height(),
               qPrintable(describe(window)), m_app->window()->width(), m_app->window()->height());
    }

    // A launcher's token brings the window forward: sway, as told by default,
    // marks it urgent; told to focus activated windows, it focuses it.
    void aSecondLaunchBringsTheWindowWithTheLaunchersToken() {
        UserDefaults::standard().set(QStringLiteral("onboardingComplete"), true);
        launch();
        sendAway();
        QCOMPARE(launchAgain(m_wayland.activationToken()), 0);
        QVERIFY(swayShows([this] { return isUrgent(); }));
        QVERIFY(!isFocused());

        QVERIFY(m_wayland.command(QStringLiteral("focus_on_window_activation focus")));
        sendAway();
        QCOMPARE(launchAgain(m_wayland.activationToken()), 0);
        QVERIFY(swayShows([this] { return isFocused(); }));
        QVERIFY(m_wayland.command(QStringLiteral("focus_on_window_activation urgent")));
    }

    // The tray menu's Open, like a desktop's call that brings no token, asks
    // sway for one of the window's own: marked urgent by default, focused when
    // sway is told to focus activated windows.
    void openingWithoutATokenStillBringsTheWindow() {
        UserDefaults::standard().set(QStringLiteral("onboardingComplete"), true);
        launch();
        sendAway();
        m_instance.service().ActivateAction(QStringLiteral("open"), {}, {});
        QVERIFY(swayShows([this] { return isUrgent(); }));
        QVERIFY(!isFocused());
        QVERIFY(m_wayland.command(QStringLiteral("focus_on_window_activation focus")));
        sendAway();
        m_instance.service().ActivateAction(QStringLiteral("open"), {}, {});
        QVERIFY(swayShows([this] { return isFocused(); }));
        QVERIFY(m_wayland.command(QStringLiteral("focus_on_window_activation urgent")));
    }

    // The notification server's token, sent before the action, brings the
    // window forward; the used notification is closed.
    void aNotificationsActionBringsTheWindowWithTheServersToken_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("View Meetings") << QStringLiteral("OPEN_APP");
        QTest::newRow("Start Recording") << QStringLiteral("START_RECORDING");
    }
    void aNotificationsActionBringsTheWindowWithTheServersToken() {
        QFETCH(QString, action);
        UserDefaults::standard().set(QStringLiteral("onboardingComplete"), true);
        launch();
        QVERIFY(m_wayland.command(QStringLiteral("focus_on_window_activation focus")));
        sendAway();
        const int shownBefore = int(NotificationServerMock::methodCalls(QDBusConnection::sessionBus(), QStringLiteral("Notify")).size());
        UserNotificationCenter::current().add({QStringLiteral("meeting"),
                                               {QStringLiteral("Meeting detected"), QStringLiteral("Zoom"),
                                                QStringLiteral("Tap to start recording this meeting"), false,
                                                QStringLiteral("MEETING_DETECTED")},
                                               0.0});
        QTRY_COMPARE_WITH_TIMEOUT(NotificationServerMock::methodCalls(QDBusConnection::sessionBus(), QStringLiteral("Notify")).size(), shownBefore + 1, waitMs);
        // The server numbers its notifications from 1; the centre learns the id from its reply.
        const uint id = uint(shownBefore + 1);
        QTest::qWait(200);
        const QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(NotificationServerMock::emitSignal(bus, QStringLiteral("ActivationToken"), QStringLiteral("us"),
                                                   {QVariant(id), m_wayland.activationToken()}));
        QVERIFY(NotificationServerMock::emitSignal(bus, QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                                                   {QVariant(id), action}));
        QVERIFY(swayShows([this] { return isFocused(); }));
        QTRY_VERIFY(NotificationServerMock::closedIds(QDBusConnection::sessionBus()).contains(id));
        QVERIFY(m_wayland.command(QStringLiteral("focus_on_window_activation urgent")));
        if (action == QLatin1String("START_RECORDING")) {
            QTRY_VERIFY_WITH_TIMEOUT(m_root.session().isRecording(), waitMs);
            std::optional<bool> finished;
            m_root.session().finishMeeting(false, [&finished](bool done) { finished = done; });
            QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), waitMs);
        }
    }

    // Teams and Google Meet are told by the window in front, which a Wayland
    // desktop does not show other programs; the switches say so.
    void theGeneralSettingsSayWhichSourcesThisDesktopCannotWatch() {
        QVERIFY(!MeetingDetectionService::shared().canReadFrontmostApplication());
        MeetingDetectionViewModel model(MeetingDetectionService::shared(), UserDefaults::standard(),
                                        UserNotificationCenter::current());
        GeneralPane pane(model);
        pane.resize(700, 500);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const auto said = [&pane](const char* name) {
            const auto* label = pane.findChild<QLabel*>(QString::fromLatin1(name));
            return label && label->isVisible() ? label->text() : QString();
        };
        QVERIFY(said("teamsToggleUnwatched").startsWith(QStringLiteral("Not watched on this desktop")));
        QVERIFY(said("googleMeetToggleUnwatched").startsWith(QStringLiteral("Not watched on this desktop")));
        QVERIFY(said("zoomToggleUnwatched").isEmpty());
        printf("%s\n%s\n", qPrintable(said("teamsToggleUnwatched")), qPrintable(said("googleMeetToggleUnwatched")));
    }
};

int main(int argc, char** argv) {
    TemporaryHome home;
    qputenv("BQ_MODEL_HUB_URL", "http://127.0.0.1:9");
    WaylandSession wayland(QSize(1366, 768), 1.0);
    if (!wayland.failure().isEmpty()) {
        fprintf(stderr, "No Wayland desktop for the run: %s\n", qPrintable(wayland.failure()));
        return 1;
    }
    DesktopSession desktop(DesktopSession::notificationServer | DesktopSession::keepSessionBus);
    if (!desktop.failure().isEmpty()) {
        fprintf(stderr, "No notification server for the run: %s\n", qPrintable(desktop.failure()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication application(argc, argv);
    AudioHarness audio;
    if (!audio.isReady()) {
        fprintf(stderr, "No sound server for the run.\n");
        return 1;
    }
    ApplicationSetup::prepare();
    CompositionRoot root;
    SingleInstance instance;
    if (instance.claim(LaunchRequest{}) != SingleInstance::Claim::primary) {
        fprintf(stderr, "Another instance owns the application's name on the bus.\n");
        return 1;
    }
    tst_WaylandRun test(wayland, root, instance);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WaylandRun.moc"
