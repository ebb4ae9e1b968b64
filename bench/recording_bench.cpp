// Records a meeting the way the application does, through the recording manager
// with on-device Whisper (the scripted test model in the real worker process),
// while espeak-ng speech plays into the speakers and the microphone of the test
// sound server (run it inside scripts/with-test-services). Prints the CPU time
// per minute of recording of this process and, beside it, of the speech worker,
// then this process's share by thread while recording ("threaded-ml": the sound
// server's client threads; "apRecorderQueue": system audio into chunk files;
// "Thread (pooled)": reading and resampling each file for the worker). Both
// sides do everything a meeting asks of them; the scripted model makes the
// worker's figure its own overhead (features, the pipe) rather than a real
// network's. The benchmark's own readings of the worker's figures run on the
// main thread; their CPU is taken off the application's.
//
// Arguments: the seconds to record (120 by default) and the devices' rate (the
// test server's 44100 by default; 48000 is what most desktops run at).

#include "ProcessUsage.h"

#include "audio/AudioSourceManager.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/PulseAudioContext.h"
#include "platform/PulseAudioInputDeviceMonitor.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "speech/EngineSpeechRecognizers.h"
#include "speech/SpeechTestSupport.h"
#include "support/TemporaryHome.h"
#include "transcription/CombinedTranscriptionService.h"
#include "transcription/RecordingManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The name and the CPU seconds so far of a process or thread, from its stat file.
struct TaskUsage {
    QByteArray name;
    double seconds = 0;
};

std::optional<TaskUsage> taskUsage(const QString& statPath) {
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The name is in parentheses and may hold spaces; the fields after it are plain.
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // utime and stime are the 14th and 15th fields of the whole line.
    return TaskUsage{line.mid(open + 1, close - open - 1),
                     double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
                         double(sysconf(_SC_CLK_TCK))};
}

// CPU seconds used so far by each speech worker this process started, by process
// id (a worker that exited keeps its last figure).
class WorkerUsage {
public:
    double seconds() {
        for (const auto& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children("/proc/self/task/" + task + "/children");
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const auto& pid : children.readAll().split(' ')) {
                const auto usage = taskUsage("/proc/" + pid.trimmed() + "/stat");
                if (!pid.trimmed().isEmpty() && usage && usage->name.startsWith("bq-speech-work"))
                    m_seen[pid.trimmed()] = usage->seconds;
            }
        }
        double total = 0;
        for (const auto& [pid, used] : m_seen)
            total += used;
        return total;
    }

private:
    std::map<QByteArray, double> m_seen;
};

// The CPU seconds of this process's threads, by thread id.
std::map<QString, TaskUsage> threadUsage() {
    std::map<QString, TaskUsage> threads;
    for (const auto& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (const auto usage = taskUsage("/proc/self/task/" + task + "/stat"))
            threads[task] = *usage;
    }
    return threads;
}

// The CPU seconds the calling thread has used so far.
double threadCpuSeconds() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

// What each kind of thread (by name) used between two readings, the largest
// first, with `benchOnMain` (the benchmark's own readings) taken off the main
// thread; threads that ended in between are left out.
std::vector<std::pair<QByteArray, double>> threadsBetween(const std::map<QString, TaskUsage>& before,
                                                          const std::map<QString, TaskUsage>& after,
                                                          double benchOnMain) {
    std::map<QByteArray, double> byName;
    for (const auto& [task, usage] : after) {
        const auto earlier = before.find(task);
        byName[usage.name] += usage.seconds - (earlier == before.end() ? 0 : earlier->second.seconds) -
                              (task == QString::number(getpid()) ? benchOnMain : 0);
    }
    std::vector<std::pair<QByteArray, double>> sorted(byName.begin(), byName.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return sorted;
}

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Plays a file into a device over and over.
std::unique_ptr<QProcess> playLooped(const QString& path, const QString& device) {
    auto player = std::make_unique<QProcess>();
    player->start(QStringLiteral("sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("while paplay --device=%1 '%2'; do :; done").arg(device, path)});
    return player;
}

void stop(QProcess& player) {
    player.kill();
    player.waitForFinished();
}

// Speakers and a microphone at `rate` become the defaults the recording uses;
// yields the two devices to play into.
std::optional<std::pair<QString, QString>> devicesAt(int rate) {
    if (rate == 44100)
        return std::pair{QStringLiteral("bq_speakers"), QStringLiteral("bq_mic_feed")};
    const QString r = QString::number(rate);
    if (!run("pactl",
             {"load-module", "module-null-sink", "sink_name=bench_speakers", "rate=" + r, "channels=2"}) ||
        !run("pactl",
             {"load-module", "module-null-sink", "sink_name=bench_mic_feed", "rate=" + r, "channels=1"}) ||
        !run("pactl", {"load-module", "module-remap-source", "source_name=bench_microphone",
                       "master=bench_mic_feed.monitor", "rate=" + r}) ||
        !run("pactl", {"set-default-sink", "bench_speakers"}) ||
        !run("pactl", {"set-default-source", "bench_microphone"}))
        return std::nullopt;
    return std::pair{QStringLiteral("bench_speakers"), QStringLiteral("bench_mic_feed")};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(20, atoi(argv[1])) : 120;
    const int rate = argc > 2 ? atoi(argv[2]) : 44100;

    TemporaryHome home;
    const auto devices = devicesAt(rate);
    if (!devices) {
        std::fprintf(stderr, "recording_bench: no sound server (run it inside scripts/with-test-services)\n");
        return 1;
    }
    const QString fixtures = home.filePath("fixtures");
    if (const QString failed = makeSpeechFixtures(fixtures); !failed.isEmpty()) {
        std::fprintf(stderr, "recording_bench: %s\n", qPrintable(failed));
        return 1;
    }
    const QString speech = home.filePath("speech.wav");
    if (!run("espeak-ng",
             {"-w", speech,
              "We agreed to move the launch to Friday. Marketing prepares the announcement, "
              "engineering freezes the release branch on Wednesday, and support gets the notes on "
              "Thursday morning. Then we review."})) {
        std::fprintf(stderr, "recording_bench: espeak-ng did not speak\n");
        return 1;
    }

    EngineSpeechRecognizers recognizers;
    const QDir model(QDir(recognizers.whisperModelFolder()).filePath("whisper-tiny"));
    QDir().mkpath(model.path());
    for (const auto& name : QDir(QDir(fixtures).filePath("whisper-en")).entryList(QDir::Files))
        QFile::copy(QDir(fixtures).filePath("whisper-en/" + name), model.filePath(name));
    QFile marker(model.filePath("AudioEncoder.mlmodelc"));
    if (!marker.open(QIODevice::WriteOnly))
        return 1;
    marker.close();
    UserDefaults defaults(SettingsFileWriter::shared(), home.filePath("defaults.json"));
    defaults.set(QStringLiteral("transcriptionMethod"), QStringLiteral("Whisper (Local)"));
    defaults.set(QStringLiteral("whisperKitModelSize"), QStringLiteral("whisper-tiny"));
    AudioSourceManager sources(PulseAudioContext::shared());
    PulseAudioInputDeviceMonitor inputDevice(PulseAudioContext::shared());
    MicrophoneAuthorization microphone(inputDevice);
    int errors = 0;
    RecordingManager manager(
        defaults, sources, recognizers, microphone, [] { return false; },
        [&recognizers, &errors](RecordingManager::TranscriptionServiceSetup setup) {
            const CombinedTranscriptionService::Collaborators collaborators{
                .recognizers = recognizers,
                .keySource = OpenAIKeySource{.apiKey = [] { return std::optional<QString>(); },
                                             .hasValidAPIKey = [] { return false; }}};
            return CombinedTranscriptionService::create(
                setup.resultCallback,
                [&errors, shown = setup.errorCallback](const TranscriptionError& error) {
                    ++errors;
                    shown(error);
                },
                setup.method, setup.whisperKitModelSize, std::nullopt, collaborators);
        });
    // Waits in the event loop, as the application does, for `done` or `limitMs`;
    // `done` is asked every 100 ms and costs this process next to nothing.
    const auto waitFor = [&app](const std::function<bool()>& done, int limitMs) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (done())
                app.quit();
        });
        poll.start(100);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &app, [&app] { app.quit(); });
        limit.start(limitMs);
        if (!done())
            app.exec();
        return done();
    };
    if (!waitFor([&manager] { return manager.transcriptionModelLoaded(); }, 60000)) {
        std::fprintf(stderr, "recording_bench: the scripted Whisper model did not load\n");
        return 1;
    }

    const auto speakers = playLooped(speech, devices->first);
    const auto mic = playLooped(speech, devices->second);
    WorkerUsage workers;
    const double workerBefore = workers.seconds();
    const double appBefore = ProcessUsage::cpuSeconds();
    std::optional<Result<void>> started;
    manager.startRecording(false, [&started](Result<void> outcome) { started = outcome; });
    QElapsedTimer wall;
    wall.start();
    const auto threadsBefore = threadUsage();
    // The workers' figures are read once a second, so one that is replaced is counted too.
    // Those readings are the benchmark's work, not the application's: their CPU is left out.
    double sampling = 0;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, &app, [&workers, &sampling] {
        const double start = threadCpuSeconds();
        workers.seconds();
        sampling += threadCpuSeconds() - start;
    });
    sample.start(1000);
    QTimer::singleShot(seconds * 1000, &app, [&app] { app.quit(); });
    app.exec();
    const auto threadsAfter = threadUsage();
    const double samplingWhileRecording = sampling;
    if (!started || !started->ok()) {
        std::fprintf(stderr, "recording_bench: the recording did not start\n");
        return 1;
    }
    bool stopped = false;
    manager.stopRecording([&stopped] { stopped = true; });
    const double recorded = wall.nsecsElapsed() / 1e9;
    // The last chunk is transcribed after the stop.
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return stopped && settle.elapsed() >= 5000; }, 30000);
    const double appSeconds = ProcessUsage::cpuSeconds() - appBefore - sampling;
    const double workerSeconds = workers.seconds() - workerBefore;
    stop(*speakers);
    stop(*mic);

    std::printf("recorded %.1f s at %d Hz in chunks of 10 s, %d transcription errors\n", recorded, rate,
                errors);
    std::printf("application CPU   %.3f s per minute of recording\n", appSeconds * 60 / recorded);
    std::printf("speech worker CPU %.3f s per minute of recording\n", workerSeconds * 60 / recorded);
    std::printf("(left out: the benchmark's own readings, %.3f s per minute)\n", sampling * 60 / recorded);
    std::printf("application peak memory %.1f MB\n", ProcessUsage::peakKilobytes() / 1024.0);
    std::printf("application threads while recording (CPU s per minute):");
    for (const auto& [name, used] : threadsBetween(threadsBefore, threadsAfter, samplingWhileRecording)) {
        if (used * 60 / recorded >= 0.005)
            std::printf(" %s %.3f;", name.constData(), used * 60 / recorded);
    }
    std::printf("\n");
    return errors == 0 ? 0 : 1;
}
