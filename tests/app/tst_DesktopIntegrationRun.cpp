// The built program as the desktop runs it, on a private session bus and X
// display: one instance per session, the desktop actions over D-Bus, and
// quitting that saves the meeting in progress.
#include "DesktopCommands.h"
#include "StoredMeetings.h"

#include "support/DesktopSession.h"
#include "support/TemporaryHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>


namespace {

constexpr int waitMs = 60000;

using DesktopCommands::Finished;
using DesktopCommands::activateAction;
using DesktopCommands::runToEnd;

// The program's visible windows named as its main window.
QStringList visibleWindows(qint64 pid) {
    const Finished found =
        runToEnd(QStringLiteral("xdotool"),
                 {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "^BrindleQuorum$"});
    return found.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class tst_DesktopIntegrationRun : public QObject {
    Q_OBJECT
public:
    explicit tst_DesktopIntegrationRun(const DesktopSession& desktop) : m_desktop(desktop) {}

private:
    const DesktopSession& m_desktop;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QProcess> m_first;

    QProcessEnvironment environment() const {
        auto environment = TemporaryHome::environmentFor(m_home->path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The speech engine's model downloads fail at once instead of going to the internet.
        environment.insert(QStringLiteral("BQ_MODEL_HUB_URL"), QStringLiteral("http://127.0.0.1:9"));
        return environment;
    }

    Finished launchAgain(const QStringList& arguments = {}) {
        return runToEnd(QStringLiteral(BQ_APP_BINARY), arguments, environment());
    }

    QString databasePath() const {
        return QDir(m_home->path()).filePath(QStringLiteral("Documents/BrindleQuorum/notes.sqlite"));
    }

private slots:
    void initTestCase() { QVERIFY2(m_desktop.failure().isEmpty(), qPrintable(m_desktop.failure())); }

    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        QDir(m_home->path()).mkpath(QStringLiteral(".config/BrindleQuorum"));
        QFile settings(m_home->filePath(QStringLiteral(".config/BrindleQuorum/defaults.json")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QJsonDocument(QJsonObject{{"onboardingComplete", true},
                                                 {"transcriptionMethod", "Parakeet (Local)"},
                                                 {"chunkDurationSeconds", 5}})
                           .toJson());
        settings.close();
        m_first = std::make_unique<QProcess>();
        m_first->setProcessEnvironment(environment());
        m_first->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_first->start(QStringLiteral(BQ_APP_BINARY), {});
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(m_first->processId()).size(), 1, waitMs);
    }

    void cleanup() {
        if (m_first->state() == QProcess::Running) {
            m_first->terminate();
            if (!m_first->waitForFinished(10000))
                m_first->kill();
        }
        m_first->waitForFinished(5000);
        m_first.reset();
        m_home.reset();
    }

    void aSecondLaunchActivatesTheFirst() {
        const QString window = visibleWindows(m_first->processId()).first();
        QVERIFY(runToEnd(QStringLiteral("xdotool"), {"windowminimize", "--sync", window}).ok);
        QTRY_VERIFY(visibleWindows(m_first->processId()).isEmpty());

        const Finished second = launchAgain();
        QVERIFY(second.ok);
        QCOMPARE(second.exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(m_first->processId()), QStringList{window}, waitMs);
        const Finished all =
            runToEnd(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^BrindleQuorum$"});
        QCOMPARE(all.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1);
        QCOMPARE(m_first->state(), QProcess::Running);
    }

    void closingTheWindowKeepsTheApplication() {
        const QString window = visibleWindows(m_first->processId()).first();
        QVERIFY(runToEnd(QStringLiteral("xdotool"), {"windowactivate", "--sync", window}).ok);
        QVERIFY(runToEnd(QStringLiteral("xdotool"), {"key", "--clearmodifiers", "alt+F4"}).ok);
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(m_first->processId()).isEmpty(), waitMs);
        QTest::qWait(500);
        QCOMPARE(m_first->state(), QProcess::Running);
        QCOMPARE(activateAction(QStringLiteral("open")).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(m_first->processId()).size(), 1, waitMs);
    }

    void aNewMeetingFromTheDesktopIsSavedWhenQuitting() {
        QCOMPARE(activateAction(QStringLiteral("new-meeting")).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(StoredMeetings::read(databasePath()).count, 1, waitMs);
        QTest::qWait(2000);
        QCOMPARE(activateAction(QStringLiteral("quit")).exitCode, 0);
        QVERIFY(m_first->waitForFinished(waitMs));
        QCOMPARE(m_first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_first->exitCode(), 0);
        const StoredMeetings stored = StoredMeetings::read(databasePath());
        QCOMPARE(stored.count, 1);
        QVERIFY2(stored.longest >= 1.0, qPrintable(QString::number(stored.longest)));
    }

    void aLaunchWithAnActionHandsItOver() {
        const Finished unknown = launchAgain({"--action", "dance"});
        QVERIFY(unknown.ok);
        QCOMPARE(unknown.exitCode, 1);
        QCOMPARE(m_first->state(), QProcess::Running);
        const Finished quit = launchAgain({"--action", "quit"});
        QVERIFY(quit.ok);
        QCOMPARE(quit.exitCode, 0);
        QVERIFY(m_first->waitForFinished(waitMs));
        QCOMPARE(m_first->exitCode(), 0);
    }
};

int main(int argc, char** argv) {
    // Its own bus, so the application's name belongs to this test's programs alone.
    DesktopSession desktop(DesktopSession::display);
    QCoreApplication application(argc, argv);
    tst_DesktopIntegrationRun test(desktop);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DesktopIntegrationRun.moc"
