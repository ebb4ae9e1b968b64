// Hands the results of a 3-hour meeting (two sources, 10 s chunks: 2,160 final
// results of about 25 words, each chunk's system text first as an eager
// snapshot that its final result replaces) to the recording manager one at a
// time, as the transcription service does, and prints the main-thread time of
// each (the manager's list, the session's transcript and its notification)
// and the time to save the final note into a fresh notes file.

#include "NoSpeechEngine.h"
#include "ProcessUsage.h"

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "audio/AudioSourceManager.h"
#include "platform/InputDeviceMonitor.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/PulseAudioContext.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/SQLiteManager.h"
#include "support/SessionServices.h"
#include "transcription/CombinedTranscriptionService.h"
#include "transcription/RecordingManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int chunkSeconds = 10;
constexpr int meetingSeconds = 3 * 3600;
constexpr int wordsPerResult = 25;

// Answers no to both questions, so the MicrophoneAuthorization built on it in main gets the same
// answers whatever input devices the machine has.
class NoMicrophone : public InputDeviceMonitor {
public:
    bool hasDefaultInputDevice() const override { return false; }
    bool isRunningSomewhere() const override { return false; }
};

// Makes one result's text by drawing 25 words with repeats: 24 spaces between them and a full stop
// in place of the last space. Each call advances the caller's generator, so the order of calls
// decides which text each result gets.
QString sentence(std::mt19937& random) {
    static const char* words[] = {"we",     "should",  "ship",   "the",    "release", "on",
                                  "friday", "after",   "review", "budget", "design",  "numbers",
                                  "team",   "meeting", "plan",   "next",   "week",    "client",
                                  "launch", "agreed",  "follow", "up",     "notes",   "action"};
    // Both bounds are inclusive, hence the minus one: 24 words give indexes 0 to 23.
    std::uniform_int_distribution<int> pick(0, int(std::size(words)) - 1);
    QString text;
    for (int i = 0; i < wordsPerResult; ++i) {
        text += QLatin1String(words[pick(random)]);
        text += i + 1 < wordsPerResult ? QLatin1Char(' ') : QLatin1Char('.');
    }
    return text;
}

// Nearest-rank percentile: the value at position ceil(p * n), counted from one. For 180 values and
// p 0.50 the rank is 90, so index 89 is returned. The vector is taken by value because sorting
// would otherwise disturb the caller's order. It needs at least one value and a p above 0; at 0
// the subtraction wraps round and the cap picks the largest value.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(std::ceil(p * double(values.size()))) - 1));
}

// Needs a non-empty vector, since the maximum is read through the iterator max_element returns.
// The count it prints includes the eager snapshots, because they are timed like the finals.
void printFigures(const char* label, const std::vector<double>& ms) {
    std::printf("%-36s p50 %6.2f ms  p95 %6.2f ms  max %6.2f ms  (%zu results)\n", label,
                percentile(ms, 0.50), percentile(ms, 0.95), *std::max_element(ms.begin(), ms.end()),
                ms.size());
}

} // namespace

int main(int argc, char** argv) {
    // Declared first so that it is destroyed last: the folder is removed only after the objects
    // below, which keep their settings and notes files in it, are gone.
    QTemporaryDir home;
    // Set before the application object and the services exist, so that whatever looks up its
    // folders through these variables lands in the temporary home and not in the user's own.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    QCoreApplication app(argc, argv);

    UserDefaults defaults(SettingsFileWriter::shared(), home.filePath("defaults.json"));
    defaults.set("selectedProvider", "Ollama");
    defaults.set("transcriptionMethod", "Parakeet (Local)");
    SQLiteManager sqlite(home.filePath("notes.sqlite"));
    DatabaseManager databaseManager(sqlite, defaults);
    DatabaseNotifier notifier(databaseManager);
    OpenAIManager openAI(defaults, OnDeviceLanguageModel::systemDefault(), [] { return std::nullopt; });
    MeetingSummaryService summary(OnDeviceLanguageModel::systemDefault());
    NotificationCenter center;
    NoMicrophone noMicrophone;
    MicrophoneAuthorization microphone(noMicrophone);
    AudioSourceManager audioSources(PulseAudioContext::shared());
    NoSpeechEngine speech;
    // The result callback of the manager's current transcription service.
    std::function<void(const TranscriptionResult&)> deliver;
    RecordingManager manager(
        defaults, audioSources, speech, microphone, [] { return false; },
        [&deliver, &speech](RecordingManager::TranscriptionServiceSetup setup) {
            // Each call of the factory overwrites the previous callback, so the loop below
            // delivers through that of the service made last. It must have run at least once
            // before the first delivery, as calling an empty std::function throws.
            deliver = setup.resultCallback;
            const CombinedTranscriptionService::Collaborators collaborators{
                .recognizers = speech,
                .keySource = OpenAIKeySource{.apiKey = [] { return std::optional<QString>(); },
                                             .hasValidAPIKey = [] { return false; }}};
            return CombinedTranscriptionService::create(setup.resultCallback, setup.errorCallback,
                                                        setup.method, setup.whisperKitModelSize, std::nullopt,
                                                        collaborators);
        });
    auto notes = SessionServices::notes(openAI, summary, OnDeviceLanguageModel::systemDefault(), defaults);
    // Replaced before the struct is handed to the session: every provider is reported as having no
    // valid key.
    notes.hasValidAPIKey = [](APIProvider) { return false; };
    RecordingViewModel session(SessionServices::session(manager, notifier, databaseManager, center, notes));
    int notified = 0;
    // Registered before the meeting starts, so the printed count also includes any notification
    // posted during the start.
    const auto counting = center.addObserver("TranscriptUpdated", [&](const Notification&) { ++notified; });
    QCoreApplication::processEvents();
    bool started = false;
    session.startNewMeeting([&started](std::optional<QUuid>) { started = true; });
    // The callback may come at once or from the event loop; in the first case the loop is skipped,
    // otherwise it sleeps between events until the flag is set.
    while (!started)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // A fixed seed gives the same number sequence on each run, so runs of the same build time the
    // same texts.
    std::mt19937 random(20250105);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    qsizetype delivered = 0;
    std::vector<double> all;
    std::vector<double> lastTenMinutes;
    const double cpuBefore = ProcessUsage::cpuSeconds();
    QElapsedTimer timer;
    // 10,800 s in 10 s chunks makes chunks 0 to 1079; with three results each, 3,240 are
    // delivered.
    for (int chunk = 0; chunk * chunkSeconds < meetingSeconds; ++chunk) {
        const QDateTime chunkStart = start.addSecs(qint64(chunk) * chunkSeconds);
        const TranscriptionResult eager{sentence(random),         chunkStart, false, chunk,
                                        QStringLiteral("system"), true};
        // The last field marks the eager snapshot. The first final shares its chunk number and
        // source but has text of its own, so the replacement really changes the transcript. The
        // whole list is built before the loop body first runs, which keeps making the sentences
        // out of the timings.
        for (const auto& result : {eager,
                                   TranscriptionResult{sentence(random), chunkStart, false, chunk,
                                                       QStringLiteral("system"), false},
                                   TranscriptionResult{sentence(random), chunkStart, false, chunk,
                                                       QStringLiteral("mic"), false}}) {
            timer.start();
            deliver(result);
            // Inside the timed span so that work the delivery queued is charged to this result and
            // not to the next one.
            QCoreApplication::processEvents();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            ++delivered;
            all.push_back(ms);
            // Takes chunks that end after 10,200 s: chunk 1019 ends exactly there and is left out,
            // so 1020 to 1079 remain, 60 chunks or 180 results.
            if ((chunk + 1) * chunkSeconds > meetingSeconds - 600)
                lastTenMinutes.push_back(ms);
        }
    }
    // Spans the whole loop, so unlike the per-result times it includes making the sentences.
    const double cpuUpdates = ProcessUsage::cpuSeconds() - cpuBefore;

    timer.start();
    bool saved = false;
    // Kept apart from the outcome so that a failed save also ends the wait.
    bool done = false;
    session.saveIfIdle([&](bool ok) {
        saved = ok;
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double saveMs = double(timer.nsecsElapsed()) / 1e6;

    // Delivered counts eager snapshots too, so it exceeds the kept figure wherever a final has
    // replaced one: 3,240 against 2,160 if all are replaced.
    std::printf("session_bench: %lld results (%lld kept) over %d h, %d words each; transcript %lld "
                "characters, JSON %lld\n",
                qint64(delivered), qint64(manager.transcriptions().size()), meetingSeconds / 3600,
                wordsPerResult, qint64(session.finalTranscript().size()),
                qint64(session.structuredFinalTranscript().size()));
    printFigures("main thread per result, whole run:", all);
    printFigures("main thread per result, last 10 min:", lastTenMinutes);
    std::printf("CPU for all updates: %.2f s; TranscriptUpdated posted %d times\n", cpuUpdates, notified);
    std::printf("save of the final note: %.1f ms (%s)\n", saveMs, saved ? "saved" : "FAILED");
    std::printf("peak memory: %ld MB\n", ProcessUsage::peakKilobytes() / 1024);
    // Only the save decides the exit code; slow timings do not fail the run.
    return saved ? 0 : 1;
}
