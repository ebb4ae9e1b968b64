// The built program as the desktop runs it, on a private session bus and X
// display: one instance per session, the desktop actions over D-Bus, and
// quitting that saves the meeting in progress.
#include "BuiltProgram.h"
#include "DesktopCommands.h"

#include "support/DesktopSession.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

namespace {

// An upper limit, not a pause: the waits return as soon as their condition holds.
constexpr int waitMs = 60000;

using DesktopCommands::Finished;
using DesktopCommands::activateAction;
using DesktopCommands::runToEnd;

} // namespace

// Each test gets its own running program from init() and loses it in cleanup(), so a test may quit
// it freely. The tests reach that program from outside, through a second launch, a desktop action
// or real key presses.
class tst_DesktopIntegrationRun : public QObject {
    Q_OBJECT
public:
    explicit tst_DesktopIntegrationRun(const DesktopSession& desktop) : m_desktop(desktop) {}

private:
    const DesktopSession& m_desktop;
    // Null outside init() and cleanup(), so launchAgain() may only be called from within a test.
    std::unique_ptr<BuiltProgram> m_first;

    // Starts the same binary with the first program's environment, so that both belong to the same
    // home and session; with another environment it might not find the first one.
    Finished launchAgain(const QStringList& arguments = {}) {
        return runToEnd(QStringLiteral(BQ_APP_BINARY), arguments, m_first->environment());
    }

private slots:
    void initTestCase() { QVERIFY2(m_desktop.failure().isEmpty(), qPrintable(m_desktop.failure())); }

    // Waiting for exactly one visible window lets the tests call visibleWindows().first() without
    // checking for an empty list.
    void init() {
        m_first = std::make_unique<BuiltProgram>(BuiltProgram::onboarded());
        m_first->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_first->visibleWindows().size(), 1, waitMs);
    }

    void cleanup() { m_first.reset(); }

    void aSecondLaunchActivatesTheFirst() {
        const QString window = m_first->visibleWindows().first();
        QVERIFY(runToEnd(QStringLiteral("xdotool"), {"windowminimize", "--sync", window}).ok);
        // Without this wait the later comparison could match the window before it was hidden and
        // pass with no activation at all.
        QTRY_VERIFY(m_first->visibleWindows().isEmpty());

        const Finished second = launchAgain();
        QVERIFY(second.ok);
        QCOMPARE(second.exitCode, 0);
        // The same window id must return, so a newly made window would not pass.
        QTRY_COMPARE_WITH_TIMEOUT(m_first->visibleWindows(), QStringList{window}, waitMs);
        // This search covers the whole display, not just the first program's windows, so a window
        // opened by the second launch would be counted too. The output has one id per line.
        const Finished all =
            runToEnd(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^BrindleQuorum$"});
        QCOMPARE(all.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1);
        QCOMPARE(m_first->process().state(), QProcess::Running);
    }

    void closingTheWindowKeepsTheApplication() {
        const QString window = m_first->visibleWindows().first();
        // The key press goes to whichever window has the focus, so this one is activated first.
        QVERIFY(runToEnd(QStringLiteral("xdotool"), {"windowactivate", "--sync", window}).ok);
        QVERIFY(runToEnd(QStringLiteral("xdotool"), {"key", "--clearmodifiers", "alt+F4"}).ok);
        QTRY_VERIFY_WITH_TIMEOUT(m_first->visibleWindows().isEmpty(), waitMs);
        // Time for the program to quit, which it must not.
        QTest::qWait(500);
        QCOMPARE(m_first->process().state(), QProcess::Running);
        QCOMPARE(activateAction(QStringLiteral("open")).exitCode, 0);
        // Only the number is compared, as the reopened window may have another id.
        QTRY_COMPARE_WITH_TIMEOUT(m_first->visibleWindows().size(), 1, waitMs);
    }

    void aNewMeetingFromTheDesktopIsSavedWhenQuitting() {
        QCOMPARE(activateAction(QStringLiteral("new-meeting")).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_first->stored().count, 1, waitMs);
        // A second or more recorded: the meeting's row keeps its duration while it runs.
        QTRY_VERIFY_WITH_TIMEOUT(m_first->stored().longest >= 1.0, waitMs);
        // The meeting is still running here; nothing has stopped it, so saving it falls to the
        // quit.
        QCOMPARE(activateAction(QStringLiteral("quit")).exitCode, 0);
        QVERIFY(m_first->waitForExit());
        QCOMPARE(m_first->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_first->process().exitCode(), 0);
        // Read once without retrying, since the program has ended and writes no more. A count of 1
        // shows that quitting completed the existing row and added no second one.
        const StoredMeetings stored = m_first->stored();
        QCOMPARE(stored.count, 1);
        QVERIFY2(stored.longest >= 1.0, qPrintable(QString::number(stored.longest)));
    }

    void aLaunchWithAnActionHandsItOver() {
        const Finished unknown = launchAgain({"--action", "dance"});
        // ok holds although the exit code is 1, so it tells that the launch ran to its end, not
        // that it succeeded.
        QVERIFY(unknown.ok);
        QCOMPARE(unknown.exitCode, 1);
        QCOMPARE(m_first->process().state(), QProcess::Running);
        const Finished quit = launchAgain({"--action", "quit"});
        QVERIFY(quit.ok);
        QCOMPARE(quit.exitCode, 0);
        // The launch above returns its own exit code; the effect of the action shows in the first
        // program ending.
        QVERIFY(m_first->waitForExit());
        QCOMPARE(m_first->process().exitCode(), 0);
    }
};

int main(int argc, char** argv) {
    // Its own bus, so the application's name belongs to this test's programs alone.
    DesktopSession desktop(DesktopSession::display);
    // Made after the desktop and so destroyed before it. A core application is enough, as the
    // windows belong to the programs being started.
    QCoreApplication application(argc, argv);
    tst_DesktopIntegrationRun test(desktop);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DesktopIntegrationRun.moc"
