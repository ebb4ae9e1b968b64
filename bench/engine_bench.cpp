// Prints the speech worker's start-up time (process start and model load), the
// decode time per second of audio, and the peak memory of the app and of its
// workers, for Whisper and Parakeet with the scripted test models. Those models
// are tiny, so decode figures measure the engine's own work (resampling, features,
// the pipe) rather than a real network: see docs/speech-models.md for real models.

#include "ProcessUsage.h"

#include "speech/EngineSpeechRecognizers.h"
#include "speech/SpeechTestSupport.h"
#include "support/TemporaryHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int rounds = 5;
constexpr double audioSeconds = 60.0;

// Takes its own copy, so sorting leaves the caller's order alone. With five values the middle is
// index 2; an even count would give the upper of the two middle ones. The vector must not be
// empty, which measure() ensures by printing only after every round has succeeded.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The largest resident size any child process of this one has reached.
long workersPeakKilobytes() {
    long peak = 0;
    // Linux lists children under the thread that started them, so the files of all threads are
    // read, not just the main thread's.
    for (const auto& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children("/proc/self/task/" + task + "/children");
        if (!children.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const auto& pid : children.readAll().split(' ')) {
            QFile status("/proc/" + pid.trimmed() + "/status");
            // The list ends with a space, so split() yields an empty last piece, skipped here. A
            // child that has exited since the list was read has no status file to open and is
            // skipped too.
            if (pid.trimmed().isEmpty() || !status.open(QIODevice::ReadOnly)) {
                continue;
            }
            for (const auto& line : status.readAll().split('\n')) {
                if (line.startsWith("VmHWM:")) {
                    // For "VmHWM:   51200 kB", mid(6) drops the label, trimmed() the padding, and
                    // the first piece is 51200. Peaks are compared, not added up, so several
                    // workers report as the largest one.
                    peak = std::max(peak, line.mid(6).trimmed().split(' ').first().toLong());
                }
            }
        }
    }
    return peak;
}

// Both steps report through callbacks, which await() turns into results to test in sequence.
// Callers must name Recognizer, since it can't be deduced from a lambda passed as a std::function.
// The first failure ends the measurement with no figures printed.
template <class Recognizer>
bool measure(const char* name,
             const std::function<void(std::function<void(Result<std::shared_ptr<Recognizer>>)>)>& create,
             const std::function<void(Recognizer&, std::function<void(Result<bool>)>)>& transcribe) {
    std::vector<double> startups;
    std::vector<double> decodes;
    long workerPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        auto created = await<std::shared_ptr<Recognizer>>(create);
        // The result can be missing altogether or hold an error, so its presence is tested before
        // ok() is called.
        if (!created || !created->ok()) {
            std::fprintf(stderr, "%s: %s\n", name, errorText(created).constData());
            return false;
        }
        startups.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        auto decoded = await<bool>([&](auto done) { transcribe(*created->value(), done); });
        if (!decoded || !decoded->ok()) {
            std::fprintf(stderr, "%s: %s\n", name, errorText(decoded).constData());
            return false;
        }
        // Nanoseconds become milliseconds, then are shared over the clip's length: a decode of 3 s
        // over 60 s of audio gives 50 ms per second.
        decodes.push_back(double(clock.nsecsElapsed()) / 1e6 / audioSeconds);
        // Read while `created` still holds the recognizer, because /proc shows only processes that
        // still exist.
        workerPeak = std::max(workerPeak, workersPeakKilobytes());
    }
    std::printf("%-9s worker start-up and model load: %7.1f ms (median of %d)\n", name, median(startups),
                rounds);
    std::printf("%-9s decode per second of audio:     %7.2f ms (median of %d, %.0f s of 44.1 kHz stereo)\n",
                name, median(decodes), rounds, audioSeconds);
    std::printf("%-9s worker peak memory:             %7.1f MB\n", name, double(workerPeak) / 1024.0);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TemporaryHome home;
    const QString models = home.filePath("models");
    if (const QString failed = makeSpeechFixtures(models); !failed.isEmpty()) {
        std::fprintf(stderr, "fixtures: %s\n", qPrintable(failed));
        return 1;
    }
    const QString audio = home.filePath("speech.wav");
    // The rate and channel count are repeated as text in measure()'s decode line, so change them
    // together.
    writeTone(audio, audioSeconds, 44100, 2);
    // Taken after the fixtures and the tone are written, so their memory counts in the "before"
    // figure.
    const long appBefore = ProcessUsage::peakKilobytes();

    EngineSpeechRecognizers recognizers;
    WhisperRecognizerConfig whisper;
    whisper.modelFolder = QDir(models).filePath("whisper-en");
    const bool whisperOk = measure<WhisperRecognizer>(
        "Whisper", [&](auto done) { recognizers.createWhisperRecognizer(whisper, done); },
        [&](WhisperRecognizer& recognizer, auto done) {
            // The transcript is dropped and only success or the error is passed on, so an empty
            // transcript still counts as a decode.
            recognizer.transcribe(audio, {}, [done](Result<QList<WhisperTranscription>> r) {
                done(r.ok() ? Result<bool>(true) : Result<bool>(r.error()));
            });
        });
    // Kept apart from the Whisper call rather than joined with &&, so Parakeet is measured even
    // when Whisper fails; either failure makes the exit code 1.
    const bool parakeetOk = measure<ParakeetRecognizer>(
        "Parakeet",
        [&](auto done) { recognizers.createParakeetRecognizer({QDir(models).filePath("parakeet")}, done); },
        [&](ParakeetRecognizer& recognizer, auto done) {
            recognizer.transcribe(audio, ParakeetAudioSource::system, [done](Result<QString> r) {
                done(r.ok() ? Result<bool>(true) : Result<bool>(r.error()));
            });
        });
    std::printf("app peak memory: %.1f MB (%.1f MB before the first worker)\n",
                double(ProcessUsage::peakKilobytes()) / 1024.0, double(appBefore) / 1024.0);
    return whisperOk && parakeetOk ? 0 : 1;
}
