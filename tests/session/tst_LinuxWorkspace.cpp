/*
 * Checks how running programs and the window in front become application identifiers, first with
 * plain strings and then with real processes and windows. The string tests cover the alias table
 * and the control group parser. The others start a DesktopSession before they create the
 * LinuxWorkspace that has to see it. One test joins the real workspace to a
 * MeetingDetectionService whose other inputs come from a DetectionDesk, and drives it by switching
 * the microphone off and on.
 */
#include "platform/LinuxWorkspace.h"

#include "DetectionFakes.h"

#include "platform/BundleIdentifierAliases.h"
#include "session/MeetingDetectionService.h"
#include "support/DesktopSession.h"
#include "support/TemporaryHome.h"

#include <QTest>

#include <future>
#include <memory>

namespace {

// One reading of the running processes, waited for.
QSet<QString> readRunning(Workspace& workspace) {
    // Shared, because a promise can't be copied while a callback may have to be; the callback's
    // copy also keeps it alive until the answer is set.
    auto reading = std::make_shared<std::promise<QSet<QString>>>();
    auto answer = reading->get_future();
    workspace.runningBundleIdentifiers(
        [reading](QSet<QString> running) { reading->set_value(std::move(running)); });
    // get() blocks without running an event loop, so the answer has to come from another thread or
    // before the call above returns.
    return answer.get();
}

} // namespace

// The workspace against a private X display with a window manager: windows
// activated with xdotool change the application in front; programs started
// under a meeting application's name are among the running ones.
class tst_LinuxWorkspace : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;

    // The microphone is released and used again; waits for the outcome of that
    // one evaluation.
    void joinCall(MeetingDetectionService& service, FakeInputDeviceMonitor& microphone, int& outcomes) {
        // The microphone has to be seen released first, so that the second check finds it newly in
        // use.
        microphone.running = false;
        service.checkMicrophoneStatus();
        microphone.running = true;
        // Taken after the release was checked, so an outcome already counted for the release isn't
        // mistaken for that of the evaluation.
        const int before = outcomes;
        service.checkMicrophoneStatus();
        // Runs the event loop until the count moves by exactly one, since the evaluation may
        // answer later.
        QTRY_COMPARE(outcomes, before + 1);
    }

private slots:
    // Each list holds the names one program is known by, in order of preference. Empty names are
    // skipped, as in the first row, where the window class decides.
    void aliasesGiveTheCounterpartsIdentifiers_data() {
        QTest::addColumn<QStringList>("identities");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chrome window class")
            << QStringList{QString(), QStringLiteral("Google-chrome")} << QStringLiteral("com.google.Chrome");
        // The second name is the sandbox launcher's; it must not hide the application's own id.
        QTest::newRow("chromium flatpak")
            << QStringList{QStringLiteral("org.chromium.Chromium"), QStringLiteral("bwrap")}
            << QStringLiteral("com.google.Chrome");
        QTest::newRow("edge executable")
            << QStringList{QStringLiteral("msedge")} << QStringLiteral("com.microsoft.edgemac");
        QTest::newRow("slack snap") << QStringList{QStringLiteral("slack"), QStringLiteral("electron")}
                                    << QStringLiteral("com.slack.Slack");
        QTest::newRow("zoom") << QStringList{QStringLiteral("zoom")} << QStringLiteral("us.zoom.xos");
        QTest::newRow("teams for linux")
            << QStringList{QStringLiteral("teams-for-linux")} << QStringLiteral("com.microsoft.teams");
        QTest::newRow("webex") << QStringList{QStringLiteral("CiscoCollabHost")}
                               << QStringLiteral("com.cisco.webex");
        // No name here has an alias, so the first one that isn't empty comes back unchanged.
        QTest::newRow("unknown keeps its first identity")
            << QStringList{QString(), QStringLiteral("org.gnome.TextEditor"),
                           QStringLiteral("gnome-text-editor")}
            << QStringLiteral("org.gnome.TextEditor");
        QTest::newRow("nothing") << QStringList{QString()} << QString();
    }
    void aliasesGiveTheCounterpartsIdentifiers() {
        QFETCH(QStringList, identities);
        QFETCH(QString, expected);
        QCOMPARE(BundleIdentifierAliases::bundleIdentifier(identities), expected);
    }

    void sandboxedProcessesAreKnownByTheirAppId_data() {
        QTest::addColumn<QString>("controlGroups");
        QTest::addColumn<QString>("expected");
        // The id lies between "app-flatpak-" and the last hyphen: "com.slack.Slack-2731.scope"
        // gives "com.slack.Slack".
        QTest::newRow("flatpak") << QStringLiteral("0::/user.slice/user-1000.slice/user@1000.service/"
                                                   "app.slice/app-flatpak-com.slack.Slack-2731.scope\n")
                                 << QStringLiteral("com.slack.Slack");
        // The snap's name is what stands between the first two dots of the scope. It may hold
        // hyphens itself, so a hyphen can't end it.
        QTest::newRow("snap") << QStringLiteral("0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                                "snap.zoom-client.zoom-client-4b1c.scope\n")
                              << QStringLiteral("zoom-client");
        QTest::newRow("plain") << QStringLiteral("0::/user.slice/user-1000.slice/session-2.scope\n")
                               << QString();
    }
    void sandboxedProcessesAreKnownByTheirAppId() {
        QFETCH(QString, controlGroups);
        QFETCH(QString, expected);
        QCOMPARE(LinuxWorkspace::sandboxIdentifier(controlGroups), expected);
    }

    void activeWindowIsTheFrontmostApplication() {
        DesktopSession desktop(DesktopSession::display);
        QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
        LinuxWorkspace workspace;
        const auto chrome = desktop.openWindow(QStringLiteral("google-chrome"));
        const auto editor = desktop.openWindow(QStringLiteral("mousepad"));
        QVERIFY(!chrome.isEmpty() && !editor.isEmpty());

        QVERIFY(workspace.canReadFrontmostApplication());
        QVERIFY(desktop.activate(chrome));
        // Activation goes through the window manager and takes a moment, hence the retries. Until
        // a window can be read, value_or supplies an empty application, which simply doesn't match
        // yet.
        QTRY_COMPARE(workspace.frontmostApplication().value_or(Workspace::Application()).bundleIdentifier,
                     QStringLiteral("com.google.Chrome"));
        QVERIFY(desktop.activate(editor));
        // An identifier without an alias is reported as it is, so the value expected here is no
        // reverse-domain name like Chrome's.
        QTRY_COMPARE(workspace.frontmostApplication().value_or(Workspace::Application()).bundleIdentifier,
                     QStringLiteral("Xmessage"));
    }

    void runningProcessesAreKnownByTheirIdentifiers() {
        DesktopSession desktop(0);
        LinuxWorkspace workspace;
        // Proves that no Slack is running beforehand; otherwise the check after the start would
        // pass without the program started here.
        QVERIFY(!readRunning(workspace).contains(QStringLiteral("com.slack.Slack")));
        // A sleep of 600 seconds under the name "slack" stands in for the application and lasts
        // well beyond the checks.
        QVERIFY(
            desktop.runAs(QStringLiteral("/bin/sleep"), QStringLiteral("slack"), {QStringLiteral("600")}));
        QVERIFY(readRunning(workspace).contains(QStringLiteral("com.slack.Slack")));
        // The test's name has 18 characters, while the short process name Linux keeps is cut to 15
        // ("tst_LinuxWorksp"), so the full name has to come from elsewhere.
        const auto self = LinuxWorkspace::processIdentity(QCoreApplication::applicationPid());
        QCOMPARE(self.executableName, QStringLiteral("tst_LinuxWorkspace"));
    }

    // Each evaluation reads the processes of its own moment: a Zoom meeting host
    // started after the previous evaluation counts at once, and one that has
    // ended no longer does.
    void evaluationSeesTheProcessesOfItsMoment() {
        DetectionDesk desk(m_home.path());
        LinuxWorkspace workspace;
        MeetingDetectionService service(
            desk.defaults, desk.microphone, desk.authorization, workspace, desk.notifications, desk.bus,
            [](const MeetingDetectionAlert&, const MeetingDetectionAlert::Completion&) {});
        int outcomes = 0;
        // Counts each value the service publishes. Where the count starts doesn't matter, as
        // joinCall compares only the difference.
        const auto counting = service.detectedMeetingApp.subscribe([&outcomes](const auto&) { ++outcomes; });

        joinCall(service, desk.microphone, outcomes);
        QCOMPARE(service.detectedMeetingApp.value(), std::nullopt);
        {
            // The block bounds the life of the meeting program: it ends with the session, before
            // the third evaluation, which must no longer find it.
            DesktopSession meeting(0);
            QVERIFY(meeting.runAs(QStringLiteral("/bin/sleep"), QStringLiteral("aomhost"),
                                  {QStringLiteral("600")}));
            joinCall(service, desk.microphone, outcomes);
            QCOMPARE(service.detectedMeetingApp.value(), std::optional<QString>(QStringLiteral("Zoom")));
        }
        joinCall(service, desk.microphone, outcomes);
        QCOMPARE(service.detectedMeetingApp.value(), std::nullopt);
        QVERIFY(!service.isMeetingActive.value());
    }

    void withoutDisplayThereIsNoFrontmostApplication_data() {
        QTest::addColumn<QByteArray>("display");
        QTest::newRow("unset") << QByteArray();
        QTest::newRow("no server") << QByteArray(":93");
    }
    void withoutDisplayThereIsNoFrontmostApplication() {
        QFETCH(QByteArray, display);
        DesktopSession desktop(0);
        // Set before the workspace is created. On Linux an empty value leaves DISPLAY as an empty
        // string, which names no server either.
        qputenv("DISPLAY", display);
        LinuxWorkspace workspace;
        QCOMPARE(workspace.frontmostApplication().has_value(), false);
        // Asked twice, as a reading after a failed one must give the same plain "nothing".
        QCOMPARE(workspace.frontmostApplication().has_value(), false);
        QVERIFY(!workspace.canReadFrontmostApplication());
    }

    // In a Wayland session XWayland shows only its own programs' windows: the
    // window in front can't be read, even with an X display at hand.
    void aWaylandSessionHasNoReadableFrontWindow_data() {
        // Either variable alone is enough to mark the session as Wayland, so each row sets just
        // one.
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("WAYLAND_DISPLAY") << QByteArray("WAYLAND_DISPLAY") << QByteArray("wayland-0");
        QTest::newRow("XDG_SESSION_TYPE") << QByteArray("XDG_SESSION_TYPE") << QByteArray("wayland");
    }
    void aWaylandSessionHasNoReadableFrontWindow() {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        // A working X display is there on purpose: only the variable can then be the reason for
        // the refusal.
        DesktopSession desktop(DesktopSession::display);
        QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
        qputenv(variable.constData(), value);
        LinuxWorkspace workspace;
        // The answer is kept and the variable removed before anything is verified. A failed
        // QVERIFY returns at once and would leave the variable set for later tests.
        const bool readable = workspace.canReadFrontmostApplication();
        qunsetenv(variable.constData());
        QVERIFY(!readable);
        // The same workspace answers differently once the variable is gone, so the session type
        // must be looked up at each call and not remembered from construction.
        QVERIFY(workspace.canReadFrontmostApplication());
    }
};

// Creates a core application only: it gives the retries an event loop and needs no display of its
// own.
QTEST_GUILESS_MAIN(tst_LinuxWorkspace)
#include "tst_LinuxWorkspace.moc"
