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

#include "BenchSession.h"
#include "ProcessUsage.h"

#include "platform/Pasteboard.h"
#include "ui/meeting/ActiveMeetingFloatingBar.h"
#include "ui/meeting/TranscriptOverlayView.h"
#include "ui/meeting/TranscriptOverlayList.h"
#include "ui/meeting/TranscriptOverlayPresenter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int chunkSeconds = 10;
constexpr int meetingSeconds = 3 * 3600;
// The end of the meeting: the last this many updates.
constexpr int endUpdates = 200;
constexpr int animationSampleEvery = 100;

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
                    Bench::percentile(*values, 0.50), Bench::percentile(*values, 0.95),
                    *std::max_element(values->begin(), values->end()), values->size());
}

} // namespace

int main(int argc, char** argv) {
    const Bench::Home home;
    QApplication app(argc, argv);
    Bench::Session bench(home);
    RecordingViewModel& session = bench.session;
    session.isRecording = true;

    ActiveMeetingFloatingBar bar(session, bench.center, Pasteboard::general());
    bar.show();
    bar.transcriptOverlay().setVisible(true);
    QApplication::processEvents();
    TranscriptOverlayView& overlay = *bar.transcriptOverlay().overlay();

    std::mt19937 random(20250105);
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-meetingSeconds);
    QList<TranscriptionResult> published;
    Timing sessionShare;
    Timing updates;
    Timing animationFrames;
    for (int chunk = 0; chunk * chunkSeconds < meetingSeconds; ++chunk) {
        for (const char* source : {"system", "mic"}) {
            published.append(TranscriptionResult{Bench::words(random, 25) + QLatin1Char('.'),
                                                 start.addSecs(qint64(chunk) * chunkSeconds), false, chunk,
                                                 QString::fromLatin1(source), false});
            sessionShare.measure([&] { bench.manager.transcriptions = published; });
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
