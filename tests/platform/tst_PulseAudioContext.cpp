/*
 * Runs the sound server context, the device monitor and the record streams against servers that
 * each test makes for itself: a daemon started by the harness, or a local socket that stays
 * silent. PULSE_SERVER decides which server a context reaches, so the tests with silent sockets
 * set it by hand and put it back. What the recording callbacks report is kept in an atomic or
 * under a mutex, since the test thread reads it while they may run.
 */
#include "platform/MicrophoneCapture.h"
#include "platform/PulseAudioContext.h"
#include "platform/PulseAudioInputDeviceMonitor.h"
#include "platform/PulseAudioRecordStream.h"
#include "support/AudioHarness.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <pulse/def.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString clientName = QStringLiteral("BrindleQuorum connection test");

// The clients of the harness's daemon that this test program opened (the short
// list names each client by its program).
int connectionsOfThisProgram(const AudioHarness& audio) {
    // Compares the last tab-separated field of each line with this executable's file name; each
    // comparison adds 0 or 1, and an empty listing gives 0.
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    int count = 0;
    for (const auto& line : audio.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("clients")})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        count += line.section(QLatin1Char('\t'), -1).trimmed() == name;
    return count;
}

// Collects errors from a callback. Both methods lock, so a test can poll count() while add() runs
// elsewhere; code that reads seen directly must take the mutex itself.
struct Failures {
    std::mutex mutex;
    QList<Error> seen;
    void add(const Error& error) {
        std::lock_guard lock(mutex);
        seen.append(error);
    }
    qsizetype count() {
        std::lock_guard lock(mutex);
        return seen.size();
    }
};

} // namespace

// The one sound-server connection against private daemons: shared by every
// stream and query, bounded in every wait, and honest about a lost server.
class tst_PulseAudioContext : public QObject {
    Q_OBJECT
private slots:
    void streamsQueriesAndTheMonitorShareOneConnection() {
        AudioHarness audio;
        QVERIFY(audio.isReady());
        PulseAudioContext context(clientName);
        PulseAudioInputDeviceMonitor monitor(context);
        QVERIFY(monitor.hasDefaultInputDevice());
        auto microphone = MicrophoneCapture::open(context);
        // QVERIFY2 may evaluate its message even when the check passes, so error() is asked for
        // only on a failed result.
        QVERIFY2(microphone, qPrintable(microphone ? QString() : microphone.error().description));
        QVERIFY(microphone.value()->start([](const float*, size_t) {}, [](const Error&) {}));
        PulseAudioRecordStream::Options options;
        options.streamName = QStringLiteral("System audio");
        options.sourceName = QStringLiteral("bq_speakers.monitor");
        auto system = PulseAudioRecordStream::open(context, options, {}, {});
        QVERIFY2(system, qPrintable(system ? QString() : system.error().description));
        QVERIFY(context.sinkInputs());
        QVERIFY(context.sink(QStringLiteral("bq_speakers")));

        // One stream records the microphone and one the speakers' monitor source, yet the server
        // lists a single client for both streams, the device monitor and the two queries.
        QCOMPARE(audio.recordStreamCount(), 2);
        QCOMPARE(connectionsOfThisProgram(audio), 1);
        QTRY_VERIFY(monitor.isRunningSomewhere());
    }

    void waitOnASilentServerEndsAtTheDeadline() {
        // The kernel completes the connection from the listen backlog; nobody ever answers.
        QTemporaryDir folder;
        QLocalServer silent;
        QVERIFY(silent.listen(folder.filePath(QStringLiteral("native"))));
        const QByteArray previous = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", ("unix:" + silent.fullServerName()).toUtf8());
        // The second argument bounds the wait for an answer: 500 ms is the 0.5 s that the error
        // text is checked for.
        PulseAudioContext context(clientName, 500ms);

        const auto defaults = context.defaults();
        const auto microphone = MicrophoneCapture::open(context);
        // Restored before the checks, because a failing QVERIFY returns from the function at once
        // and would leave later tests pointed at the silent server.
        qputenv("PULSE_SERVER", previous);
        QVERIFY(!defaults);
        QCOMPARE(defaults.error().code, int(PA_ERR_TIMEOUT));
        QVERIFY2(defaults.error().description.contains(QStringLiteral("did not answer within 0.5 s")),
                 qPrintable(defaults.error().description));
        QVERIFY(!microphone);
        QCOMPARE(microphone.error().code, int(PA_ERR_TIMEOUT));
    }

    void aCallerWaitingOnAConnectionThatIsLetGoGetsAnError() {
        // Two silent servers; the session's server moves from the first to the second
        // while a caller still waits for the first to answer.
        QTemporaryDir folder;
        QLocalServer first;
        QLocalServer second;
        QVERIFY(first.listen(folder.filePath(QStringLiteral("first"))));
        QVERIFY(second.listen(folder.filePath(QStringLiteral("second"))));
        const QByteArray previous = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", ("unix:" + first.fullServerName()).toUtf8());
        PulseAudioContext context(clientName, 1500ms);

        // Written by the caller thread and read here only after join(), so it needs no lock.
        std::optional<Result<PulseAudioContext::Defaults>> waiting;
        std::thread caller([&] { waiting = context.defaults(); });
        // The caller waits once the first server has its connection.
        QTRY_VERIFY(first.hasPendingConnections());
        // From here defaults() finds a different address, so the connection the caller waits on is
        // let go while this thread waits on the second server.
        qputenv("PULSE_SERVER", ("unix:" + second.fullServerName()).toUtf8());
        const auto moved = context.defaults();
        caller.join();
        qputenv("PULSE_SERVER", previous);
        // This call fails too, since the second server is as silent as the first.
        QVERIFY(!moved);
        QVERIFY(waiting && !*waiting);
        QVERIFY2(waiting->error().description.startsWith(QStringLiteral("Could not connect to the sound server")),
                 qPrintable(waiting->error().description));
    }

    void monitorHearsARecordingComeAndGo() {
        AudioHarness audio;
        QVERIFY(audio.isReady());
        PulseAudioContext context(clientName);
        PulseAudioInputDeviceMonitor monitor(context);
        QVERIFY(monitor.hasDefaultInputDevice());
        // The monitor must start out idle, or the later change to running would prove nothing.
        QVERIFY(!monitor.isRunningSomewhere());

        QProcess recorder;
        // Sends the recorded audio to the null device, so that it does not pile up unread in
        // QProcess.
        recorder.setStandardOutputFile(QProcess::nullDevice());
        recorder.start(QStringLiteral("parec"),
                       {QStringLiteral("--server=") + audio.serverAddress(), QStringLiteral("--device=bq_microphone")});
        QVERIFY(recorder.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(monitor.isRunningSomewhere(), 20000);
        recorder.kill();
        recorder.waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isRunningSomewhere(), 20000);
        // One connection throughout: the answers came from the server's events.
        QCOMPARE(connectionsOfThisProgram(audio), 1);
    }

    void serverGoneEndsTheRecordingAndTheNextUseReconnects() {
        // Held by pointer so that the daemon can be ended in mid-test with reset() and another
        // started later.
        auto audio = std::make_unique<AudioHarness>();
        QVERIFY(audio->isReady());
        PulseAudioContext context(clientName);
        PulseAudioInputDeviceMonitor monitor(context);
        auto microphone = MicrophoneCapture::open(context);
        QVERIFY(microphone);
        Failures failures;
        std::atomic<size_t> frames = 0;
        QVERIFY(microphone.value()->start([&frames](const float*, size_t count) { frames += count; },
                                          [&failures](const Error& error) { failures.add(error); }));
        // Waits for audio to arrive before the daemon goes, so the test covers a recording under
        // way and not one still starting.
        QTRY_VERIFY_WITH_TIMEOUT(frames > 0, 10000);

        audio.reset();
        QTRY_COMPARE_WITH_TIMEOUT(failures.count(), qsizetype(1), 20000);
        {
            std::lock_guard lock(failures.mutex);
            QVERIFY2(failures.seen.first().description.contains(QStringLiteral("bq_microphone")),
                     qPrintable(failures.seen.first().description));
        }
        microphone.value()->stop();

        audio = std::make_unique<AudioHarness>();
        QVERIFY(audio->isReady());
        // The same context object is used again, so this succeeds only if it connects afresh to
        // the new daemon.
        QVERIFY(context.defaults());
        QTRY_VERIFY_WITH_TIMEOUT(monitor.hasDefaultInputDevice(), 20000);
        // Still one: neither stop() nor the reconnection reported a second failure to the old
        // recording.
        QCOMPARE(failures.count(), qsizetype(1));
    }
};

QTEST_GUILESS_MAIN(tst_PulseAudioContext)
#include "tst_PulseAudioContext.moc"
