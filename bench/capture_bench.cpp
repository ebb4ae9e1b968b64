// Records through the running sound server and prints what capture costs and
// what it loses. Run it inside scripts/with-test-services, which provides the
// sinks "bq_speakers" and "bq_mic_feed" it plays into.
//
// First the start of a capture, several times over: how long after the start
// returns the first system-audio buffer arrives, and how much of what played
// since then the capture holds two seconds later. Once with a player that asks
// for a short latency, as call applications do, and once with players that
// buffer two seconds (paplay's default): on the test server's null sink, which
// renders as far ahead as its clients let it, audio rendered before the monitor
// stream connects never reaches that stream.
//
// Then a recording (120 s by default, or the seconds given as the first
// argument) while sound plays into the default sink and the microphone and
// another thread keeps the disk busy: the process CPU time per minute of audio,
// the peak memory, the audio lost, and the longest the main thread was held up.
#include "ProcessUsage.h"
#include "platform/PulseAudioContext.h"

#include "audio/AudioProcess.h"
#include "audio/AudioSourceManager.h"
#include "audio/ProcessTapRecorder.h"
#include "audio/RecordingQueues.h"
#include "audio/RecordingService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// Bytes per second of a WAV file's audio, and its length in seconds.
struct WavLength {
    quint32 byteRate = 0;
    double seconds = 0;
};

WavLength wavLength(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    quint32 byteRate = 0;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const quint32 size = qFromLittleEndian<quint32>(data + at + 4);
        if (bytes.mid(at, 4) == "fmt ")
            byteRate = qFromLittleEndian<quint32>(data + at + 16);
        else if (bytes.mid(at, 4) == "data" && byteRate)
            return {byteRate, double(size) / byteRate};
        at += 8 + size + (size & 1);
    }
    return {};
}

double wavSeconds(const QString& path) {
    return wavLength(path).seconds;
}

QProcess* playLooped(const QString& path, const QString& device) {
    auto* player = new QProcess;
    player->start(QStringLiteral("sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("while paplay --device=%1 '%2'; do :; done").arg(device, path)});
    return player;
}

// Plays a file once; with a latency in milliseconds, asks the server for that.
QProcess* play(const QString& path, const QString& device, int latencyMs = 0) {
    auto* player = new QProcess;
    QStringList arguments{QStringLiteral("--device=") + device, path};
    if (latencyMs)
        arguments.prepend(QStringLiteral("--latency-msec=%1").arg(latencyMs));
    player->start(QStringLiteral("paplay"), arguments);
    return player;
}

void stop(QProcess* player) {
    player->kill();
    player->waitForFinished();
}

bool makeSound(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("sox"), arguments) == 0;
}

// Keeps the disk busy from a process of its own (so its CPU time is not this
// process's): 4 MB writes, each synced, to one file rewritten every 256 MB.
class DiskLoad {
public:
    explicit DiskLoad(const QString& path) {
        m_writer.start(
            QStringLiteral("setsid"),
            {QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("while dd if=/dev/zero of='%1' bs=4M count=64 conv=notrunc oflag=dsync "
                            "status=none; do :; done")
                 .arg(path)});
        m_writer.waitForStarted();
    }
    ~DiskLoad() {
        // setsid made the shell a group leader: its dd goes with it.
        ::kill(-pid_t(m_writer.processId()), SIGTERM);
        m_writer.waitForFinished();
    }

private:
    QProcess m_writer;
};

// The application object, timing every event the main thread handles while
// asked to: the longest is the longest the window would freeze.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        QElapsedTimer timer;
        timer.start();
        const bool handled = QCoreApplication::notify(receiver, event);
        if (timing)
            longestEventNs = std::max(longestEventNs, timer.nsecsElapsed());
        return handled;
    }
    bool timing = false;
    qint64 longestEventNs = 0;
};

struct StartFigures {
    std::vector<double> firstBuffer; // seconds after start() returned
    std::vector<double> missing;     // seconds of the first two not in the capture
};

// Starts a capture of all system audio `runs` times and watches its first two seconds.
StartFigures measureStarts(int runs) {
    StartFigures figures;
    for (int run = 0; run < runs; ++run) {
        ProcessTapRecorder recorder(AudioProcess::allSystemAudio(), PulseAudioContext::shared());
        if (!recorder.start())
            continue;
        QElapsedTimer sinceStart;
        sinceStart.start();
        const auto held = [&recorder] {
            return recorder.queue().sync([&recorder] {
                return double(recorder.pendingBuffer.size()) / 2 / recorder.runtimeTapSampleRate;
            });
        };
        double first = -1;
        while (sinceStart.elapsed() < 2000) {
            if (first < 0 && held() > 0)
                first = sinceStart.nsecsElapsed() / 1e9;
            QThread::usleep(500);
        }
        const double elapsed = sinceStart.nsecsElapsed() / 1e9;
        figures.firstBuffer.push_back(first < 0 ? elapsed : first);
        figures.missing.push_back(std::max(0.0, elapsed - held()));
        recorder.stop();
    }
    return figures;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double largest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void printStarts(const char* player, const StartFigures& figures) {
    std::printf("start, %-22s first buffer %.3f s after the start (median of %zu, max %.3f); "
                "%.3f s of the first 2 s missing (max %.3f)\n",
                player, median(figures.firstBuffer), figures.firstBuffer.size(), largest(figures.firstBuffer),
                median(figures.missing), largest(figures.missing));
}

} // namespace

struct Recording {
    double elapsed = 0;
    double cpu = 0;
    qint64 chunks = 0;
    double startGap = 0;
    double span = 0;
    double systemMissing = 0;
    double micMissing = 0;
    double micBuffersMissing = 0;
    double longestEventMs = 0;
    double startMs = 0;
    double stopMs = 0;
    QString failure;
};

// Records for `seconds` while the sounds play, with another process keeping the
// disk busy when `diskBusy`.
Recording record(TimedApplication& app, int seconds, bool diskBusy, const QString& noise, const QString& tone,
                 const QString& scratch) {
    const double chunkDuration = 10;
    Recording result;
    std::unique_ptr<QProcess> speakers(playLooped(noise, QStringLiteral("bq_speakers")));
    std::unique_ptr<QProcess> microphone(playLooped(tone, QStringLiteral("bq_mic_feed")));
    std::mutex mutex;
    QList<AudioChunk> chunks; // guarded by mutex
    RecordingQueues queues;
    RecordingService service(AudioSourceManager::shared(), queues);
    service.chunkDuration = chunkDuration;
    service.chunkCompletedCallback = [&](const AudioChunk& chunk) {
        std::lock_guard lock(mutex);
        if (!chunk.isEager)
            chunks.append(chunk);
    };
    service.errorCallback = [&result](const Error& error) { result.failure = error.description; };
    QDir().mkpath(service.recordingFolderURL().toLocalFile());

    std::unique_ptr<DiskLoad> disk(diskBusy ? new DiskLoad(scratch) : nullptr);
    const double cpuBefore = ProcessUsage::cpuSeconds();
    QElapsedTimer wall;
    QElapsedTimer startTime;
    startTime.start();
    auto setup = service.setupMicrophone();
    if (setup)
        setup = service.startRecording();
    if (!setup) {
        result.failure = setup.error().description;
        return result;
    }
    result.startMs = startTime.nsecsElapsed() / 1e6;
    wall.start();
    app.longestEventNs = 0;
    app.timing = true;
    QTimer::singleShot(seconds * 1000, &app, [&] {
        app.timing = false;
        QElapsedTimer stopTime;
        stopTime.start();
        service.stopRecording();
        result.stopMs = stopTime.nsecsElapsed() / 1e6;
        app.quit();
    });
    app.exec();
    result.longestEventMs = app.longestEventNs / 1e6;
    result.elapsed = wall.elapsed() / 1000.0;
    result.cpu = ProcessUsage::cpuSeconds() - cpuBefore;
    disk.reset();
    stop(speakers.get());
    stop(microphone.get());
    // The last chunk is written after the stop returns; its hand-over says it is there.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 10000) {
        std::lock_guard lock(mutex);
        if (std::any_of(chunks.begin(), chunks.end(), [](const auto& c) { return c.isPartial; }))
            break;
        QThread::msleep(10);
    }

    // Each system chunk after the first starts with the 2 s overlap of the one
    // before, so lost audio is counted over the later chunks, against their
    // wall-clock span.
    const QDir folder(service.recordingFolderURL().toLocalFile());
    double systemSeconds = 0;
    double micSeconds = 0;
    for (qint64 i = 1; i <= service.currentChunkIndex(); ++i) {
        systemSeconds +=
            std::max(0.0, wavSeconds(folder.filePath(QStringLiteral("system_audio_%1.wav").arg(i))) - 2.0);
        micSeconds += wavSeconds(folder.filePath(QStringLiteral("mic_audio_%1.wav").arg(i)));
    }
    std::lock_guard lock(mutex);
    std::sort(chunks.begin(), chunks.end(),
              [](const auto& a, const auto& b) { return a.startTime < b.startTime; });
    result.chunks = chunks.size();
    result.span = chunks.size() > 1 ? chunks[1].startTime.msecsTo(chunks.last().endTime) / 1000.0 : 0;
    result.startGap = chunks.isEmpty()
                          ? 0
                          : chunks[0].startTime.msecsTo(chunks[0].endTime) / 1000.0 -
                                wavSeconds(folder.filePath(QStringLiteral("system_audio_0.wav")));
    result.systemMissing = std::max(0.0, result.span - systemSeconds);
    result.micMissing = std::max(0.0, result.span - micSeconds);
    result.micBuffersMissing =
        result.micMissing * wavLength(folder.filePath(QStringLiteral("mic_audio_0.wav"))).byteRate / 4 / 1024;
    return result;
}

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(10, atoi(argv[1])) : 120;

    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    const QString noise = home.filePath(QStringLiteral("speakers.wav"));
    const QString tone = home.filePath(QStringLiteral("mic.wav"));
    if (!makeSound({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                    QStringLiteral("2"), noise, QStringLiteral("synth"), QStringLiteral("20"),
                    QStringLiteral("pinknoise"), QStringLiteral("vol"), QStringLiteral("0.3")}) ||
        !makeSound({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                    QStringLiteral("1"), tone, QStringLiteral("synth"), QStringLiteral("20"),
                    QStringLiteral("sine"), QStringLiteral("300")})) {
        std::fprintf(stderr, "capture_bench: sox could not make the test sounds\n");
        return 1;
    }

    // The start of a capture, with a call-like player, then with a buffering one
    // (each plays the 20 s sound once, long enough for its five starts).
    for (const int latencyMs : {30, 0}) {
        std::unique_ptr<QProcess> player(play(noise, QStringLiteral("bq_speakers"), latencyMs));
        // The null sink takes up to its 2 s maximum latency to heed a new request.
        QThread::sleep(3);
        printStarts(latencyMs ? "call-like player:" : "2 s-buffered player:", measureStarts(5));
        stop(player.get());
        QThread::sleep(1);
    }
    const Recording quiet = record(app, seconds, false, noise, tone, QString());
    if (!quiet.failure.isEmpty() && quiet.chunks == 0) {
        std::fprintf(stderr, "capture_bench: %s\n", qPrintable(quiet.failure));
        return 1;
    }
    std::printf("recorded              %.1f s in %lld chunks of 10 s%s%s\n", quiet.elapsed,
                qlonglong(quiet.chunks),
                quiet.failure.isEmpty() ? "" : ", ended early: ", qPrintable(quiet.failure));
    std::printf("CPU time              %.3f s per minute of audio (%.2f%% of one core)\n",
                quiet.cpu * 60 / quiet.elapsed, 100 * quiet.cpu / quiet.elapsed);
    std::printf("peak memory           %.1f MB\n", ProcessUsage::peakKilobytes() / 1024.0);
    std::printf("chunk 0               %.3f s shorter than its wall-clock span (2 s-buffered players)\n",
                quiet.startGap);
    std::printf("system audio missing  %.3f s over %.1f s after the first chunk (%.0f buffers of 50 ms)\n",
                quiet.systemMissing, quiet.span, quiet.systemMissing / 0.05);
    std::printf(
        "microphone missing    %.3f s over %.1f s after the first chunk (%.0f buffers of 1024 frames)\n",
        quiet.micMissing, quiet.span, quiet.micBuffersMissing);
    std::printf("main thread           longest event %.2f ms while recording; start %.1f ms, stop %.1f ms\n",
                quiet.longestEventMs, quiet.startMs, quiet.stopMs);

    const Recording busy =
        record(app, std::min(seconds, 30), true, noise, tone, home.filePath(QStringLiteral("disk-load.bin")));
    std::printf(
        "with the disk busy    longest main-thread event %.2f ms over %.1f s; start %.1f ms, stop %.1f ms; "
        "%.3f s of system audio and %.3f s of microphone missing\n",
        busy.longestEventMs, busy.elapsed, busy.startMs, busy.stopMs, busy.systemMissing, busy.micMissing);
    return quiet.failure.isEmpty() && busy.failure.isEmpty() ? 0 : 1;
}
