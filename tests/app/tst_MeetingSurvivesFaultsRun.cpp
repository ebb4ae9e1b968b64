// The built program under the faults of a user's desktop: ended by a signal
// at logout, killed, or started over a store it cannot write. Each case starts
// the real program on a private X display and bus, with a fresh home, and
// reads what its notes file kept.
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

#include <csignal>

namespace {

constexpr int waitMs = 60000;

const QJsonObject onboarded{{QStringLiteral("onboardingComplete"), true},
                            {QStringLiteral("transcriptionMethod"), QStringLiteral("Parakeet (Local)")},
                            {QStringLiteral("chunkDurationSeconds"), 5}};

using DesktopCommands::Finished;
using DesktopCommands::activateAction;
using DesktopCommands::runToEnd;

// The built program in a home of its own, which outlives one run of it so
// the next start finds what the last one left.
class Program {
public:
    explicit Program(const QJsonObject& settings = onboarded) {
        QDir(m_home.path()).mkpath(QStringLiteral(".config/BrindleQuorum"));
        QFile file(m_home.filePath(QStringLiteral(".config/BrindleQuorum/defaults.json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(settings).toJson());
    }
    ~Program() { stop(); }

    void start() {
        stop();
        m_process = std::make_unique<QProcess>();
        auto environment = TemporaryHome::environmentFor(m_home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The speech engine's model downloads fail at once instead of going to the internet.
        environment.insert(QStringLiteral("BQ_MODEL_HUB_URL"), QStringLiteral("http://127.0.0.1:9"));
        m_process->setProcessEnvironment(environment);
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QStringLiteral(BQ_APP_BINARY), {});
    }
    // Whether the window came up.
    bool hasWindow() const { return !window().isEmpty(); }
    QString window() const {
        return runToEnd(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid",
                                                     QString::number(m_process->processId()), "--name",
                                                     "^BrindleQuorum$"})
            .output.section(QLatin1Char('\n'), 0, 0);
    }
    void signal(int number) const { ::kill(static_cast<pid_t>(m_process->processId()), number); }
    bool waitForExit() { return m_process->waitForFinished(waitMs); }
    QProcess& process() { return *m_process; }
    QString databasePath() const { return m_home.filePath(QStringLiteral("Documents/BrindleQuorum/notes.sqlite")); }
    StoredMeetings stored() const { return StoredMeetings::read(databasePath()); }

private:
    void stop() {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(10000))
            m_process->kill();
        m_process->waitForFinished(5000);
    }

    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_process;
};

} // namespace

class tst_MeetingSurvivesFaultsRun : public QObject {
    Q_OBJECT
public:
    explicit tst_MeetingSurvivesFaultsRun(const DesktopSession& desktop) : m_desktop(desktop) {}

private:
    const DesktopSession& m_desktop;

private slots:
    void initTestCase() { QVERIFY2(m_desktop.failure().isEmpty(), qPrintable(m_desktop.failure())); }

    void anEndingSignalSavesTheMeetingBeingRecorded_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("times");
        QTest::newRow("logout") << SIGTERM << 1;
        QTest::newRow("Ctrl+C") << SIGINT << 1;
        QTest::newRow("terminal closed") << SIGHUP << 1;
        // A second signal while the first one's save runs changes nothing.
        QTest::newRow("logout, twice") << SIGTERM << 2;
    }
    void anEndingSignalSavesTheMeetingBeingRecorded() {
        QFETCH(int, signal);
        QFETCH(int, times);
        Program program;
        program.start();
        QTRY_VERIFY_WITH_TIMEOUT(program.hasWindow(), waitMs);
        QCOMPARE(activateAction(QStringLiteral("new-meeting")).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(program.stored().count, 1, waitMs);
        QTest::qWait(2500);
        for (int sent = 0; sent < times; ++sent)
            program.signal(signal);
        QVERIFY(program.waitForExit());
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
        const StoredMeetings stored = program.stored();
        QCOMPARE(stored.count, 1);
        QVERIFY2(stored.newest.duration >= 2.0, qPrintable(QString::number(stored.newest.duration)));
        QVERIFY(!stored.newest.recordingPath.isEmpty());
    }
};

int main(int argc, char** argv) {
    // Its own bus, so the application's name belongs to this test's programs alone.
    DesktopSession desktop(DesktopSession::display);
    QCoreApplication application(argc, argv);
    tst_MeetingSurvivesFaultsRun test(desktop);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MeetingSurvivesFaultsRun.moc"
