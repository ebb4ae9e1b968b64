// The running meeting's floating bar with its live transcript open, offscreen,
// through a 3-hour meeting (two sources, 10 s chunks: 2,160 results of about
// 25 words): the recording publishes its results one at a time, as it does
// when chunks come back, and each update's main-thread time is measured from
// the moment the session has taken the result until the bar and the overlay
// have redrawn and repainted. The session's own share (its live-transcript
// update) is printed apart. Past 1,000 results the session shows only the
// newest 1,000, so from then on every update also drops the oldest row.
//
// The list's animated scroll to a new result runs on the frames after the
// update; every 100th update it is let run to its end and its frames are
// timed too.

#include "ProcessUsage.h"

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "audio/AudioSourceManager.h"
#include "platform/InputDeviceMonitor.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/Pasteboard.h"
#include "platform/SpeechRecognizers.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/SQLiteManager.h"
#include "transcription/CombinedTranscriptionService.h"
#include "transcription/RecordingManager.h"
#include "ui/meeting/ActiveMeetingFloatingBar.h"
#include "ui/meeting/TranscriptOverlay.h"
#include "ui/meeting/TranscriptOverlayList.h"
#include "ui/meeting/TranscriptOverlayPresenter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr int chunkSeconds = 10;
constexpr int meetingSeconds = 3 * 3600;
// The end of the meeting: the last this many updates.
constexpr int endUpdates = 200;
constexpr int animationSampleEvery = 100;

class NoMicrophone : public InputDeviceMonitor {
public:
    bool hasDefaultInputDevice() const override { return false; }
    bool isRunningSomewhere() const override { return false; }
};

QString words(std::mt19937& random, int count) {
    static const char* pool[] = {"we",     "should",  "ship",   "the",    "release", "on",
                                 "friday", "after",   "review", "budget", "design",  "numbers",
                                 "team",   "meeting", "plan",   "next",   "week",    "client",
                                 "launch", "agreed",  "follow", "up",     "notes",   "action"};
    std::uniform_int_distribution<int> pick(0, int(std::size(pool)) - 1);
    QStringList text;
    for (int i = 0; i < count; ++i)
        text.append(QLatin1String(pool[pick(random)]));
    return text.join(QLatin1Char(' '));
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(std::ceil(p * double(values.size()))) - 1));
}

// The CPU time this thread has used, in milliseconds: unlike the wall clock it
// does not count the time the machine gave to other processes.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Wall-clock and main-thread CPU time of `work`, in milliseconds.
struct Timing {
    std::vector<double> wall;
    std::vector<double> cpu;

    template <class Work> void measure(Work&& work) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadMilliseconds();
        work();
        cpu.push_back(threadMilliseconds() - cpuStart);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    Timing last(size_t count) const {
        return {std::vector<double>(wall.end() - qsizetype(count), wall.end()),
                std::vector<double>(cpu.end() - qsizetype(count), cpu.end())};
    }
    Timing first(size_t count) const {
        return {std::vector<double>(wall.begin(), wall.begin() + qsizetype(count)),
                std::vector<double>(cpu.begin(), cpu.begin() + qsizetype(count))};
    }
};

void print(const char* what, const Timing& timing) {
    for (const auto& [kind, values] : {std::pair{"cpu ", &timing.cpu}, std::pair{"wall", &timing.wall}})
        std::printf("%-40s %s p50 %6.2f ms  p95 %6.2f ms  max %7.2f ms  (%zu)\n", what, kind,
                    percentile(*values, 0.50), percentile(*values, 0.95),
                    *std::max_element(values->begin(), values->end()), values->size());
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("TMPDIR", home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    UserDefaults defaults(home.filePath("defaults.json"));
    SQLiteManager sqlite(home.filePath("notes.sqlite"));
    DatabaseManager databaseManager(sqlite, defaults);
    DatabaseNotifier notifier(databaseManager);
    OpenAIManager openAI(defaults, OnDeviceLanguageModel::systemDefault(), [] { return std::nullopt; });
    MeetingSummaryService summary(OnDeviceLanguageModel::systemDefault());
    NotificationCenter center;
    NoMicrophone noMicrophone;
    MicrophoneAuthorization microphone(noMicrophone);
    AudioSourceManager audioSources;
    RecordingManager manager(
        defaults, audioSources, SpeechRecognizers::shared(), microphone, [] { return false; },
        [](RecordingManager::TranscriptionServiceSetup setup) {
            return CombinedTranscriptionService::create(setup.resultCallback, setup.errorCallback,
                                                        setup.method, setup.whisperKitModelSize);
        });
    RecordingViewModel session({&manager, &notifier, &databaseManager, &openAI, &summary,
                                &OnDeviceLanguageModel::systemDefault(), &center, &defaults,
                                [](APIProvider) { return false; }});
    session.isRecording = true;

    ActiveMeetingFloatingBar bar(session, center, Pasteboard::general());
    bar.show();
    bar.transcriptOverlay().setVisible(true);
    QApplication::processEvents();
    TranscriptOverlay& overlay = *bar.transcriptOverlay().overlay();

    std::mt19937 random(20250105);
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-meetingSeconds);
    QList<TranscriptionResult> published;
    Timing sessionShare;
    Timing updates;
    Timing animationFrames;
    for (int chunk = 0; chunk * chunkSeconds < meetingSeconds; ++chunk) {
        for (const char* source : {"system", "mic"}) {
            published.append(TranscriptionResult{words(random, 25) + QLatin1Char('.'),
                                                 start.addSecs(qint64(chunk) * chunkSeconds), false, chunk,
                                                 QString::fromLatin1(source), false});
            sessionShare.measure([&] { manager.transcriptions = published; });
            updates.measure([] { QApplication::processEvents(); });

            if (published.size() % animationSampleEvery == 0) {
                // Waiting for the next frame is not the main thread's work; the frame is.
                while (overlay.list().isScrollAnimating()) {
                    QThread::msleep(16);
                    animationFrames.measure([] { QApplication::processEvents(); });
                }
            }
        }
    }

    std::printf("overlay_bench: %lld results over %d h, %lld rows in the overlay at the end\n",
                qint64(published.size()), meetingSeconds / 3600, qint64(overlay.list().entries().size()));
    print("session's own update (not the bar's)", sessionShare);
    print("bar + overlay per update, whole meeting", updates);
    print("bar + overlay per update, first 1000", updates.first(1000));
    print("bar + overlay per update, last 200", updates.last(endUpdates));
    print("animated scroll, per frame (sampled)", animationFrames);
    std::printf("peak memory: %ld MB\n", ProcessUsage::peakKilobytes() / 1024);
    return 0;
}
