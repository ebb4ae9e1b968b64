// Feeds 60 finished chunks through the transcription service, first with a
// scripted on-device recognizer (Parakeet) that answers at once, then through
// the cloud path against a local endpoint (with the real 0.5 s pause before
// mixing, chunks handed over every 0.6 s). Chunks are handed over on another
// thread, as the recorder does. Prints, per path: the time from a chunk's
// hand-over to each of its results on the main thread (p50, p95), the main
// thread's busy time per chunk and its longest single event (the aim is that
// nothing on this road holds the main thread for more than 5 ms), and at the
// end the process's peak memory.

#include "ChunkFiles.h"
#include "ProcessUsage.h"

#include "support/FakeOpenAIServer.h"
#include "support/FakeSpeechRecognizers.h"
#include "transcription/CombinedTranscriptionService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int chunkCount = 60;

// Times every event the main thread handles.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (QThread::currentThread() != thread())
            return QCoreApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const bool handled = QCoreApplication::notify(receiver, event);
        const qint64 nanoseconds = timer.nsecsElapsed();
        if (--m_depth == 0) {
            busyNanoseconds += nanoseconds;
            longestNanoseconds = std::max(longestNanoseconds, nanoseconds);
        }
        return handled;
    }

    void resetTimes() { busyNanoseconds = longestNanoseconds = 0; }

    qint64 busyNanoseconds = 0;
    qint64 longestNanoseconds = 0;

private:
    int m_depth = 0;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1) + 0.5)];
}

struct Run {
    const char* name;
    std::vector<double> latencies; // milliseconds
};

// Hands the chunks over on a thread of its own, `interval` apart, and waits on
// the main thread until `expected` results have come.
void feed(TimedApplication& app, CombinedTranscriptionService& service, const std::vector<AudioChunk>& chunks,
          std::chrono::milliseconds interval, int expected, const QList<TranscriptionResult>& results,
          std::vector<QElapsedTimer>& handedOver, std::mutex& handOverMutex) {
    app.resetTimes();
    std::thread recorder([&] {
        for (int i = 0; i < int(chunks.size()); ++i) {
            {
                std::lock_guard lock(handOverMutex);
                handedOver[size_t(i)].start();
            }
            service.transcribeChunk(chunks[size_t(i)], i);
            std::this_thread::sleep_for(interval);
        }
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (results.size() >= expected)
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(120s, &loop, &QEventLoop::quit);
    loop.exec();
    recorder.join();
}

void print(const Run& run, const TimedApplication& app, int results) {
    std::printf(
        "%-10s results %3d  hand-over to result: p50 %7.1f ms  p95 %7.1f ms  |  main thread: %.3f ms per "
        "chunk, longest event %.3f ms\n",
        run.name, results, percentile(run.latencies, 0.5), percentile(run.latencies, 0.95),
        double(app.busyNanoseconds) / 1e6 / chunkCount, double(app.longestNanoseconds) / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    QTemporaryDir folder;
    // 10 s chunks at 48 kHz, as the recorder writes them; every chunk gets its own
    // names (links to two recordings) so each can have its own answer.
    const QString system = ChunkFiles::writeTone(folder.filePath("system.wav"), 10.0, 48000, 0.5, 440.0);
    const QString mic = ChunkFiles::writeTone(folder.filePath("mic.wav"), 10.0, 48000, 0.3, 660.0);
    FakeSpeechRecognizers recognizers;
    std::vector<AudioChunk> chunks;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < chunkCount; ++i) {
        AudioChunk chunk;
        const QString systemName = QStringLiteral("system_audio_%1.wav").arg(i);
        const QString micName = QStringLiteral("mic_audio_%1.wav").arg(i);
        QFile::link(system, folder.filePath(systemName));
        QFile::link(mic, folder.filePath(micName));
        chunk.systemAudioURL = QUrl::fromLocalFile(folder.filePath(systemName));
        chunk.micAudioURL = QUrl::fromLocalFile(folder.filePath(micName));
        chunk.startTime = start.addSecs(10 * i);
        chunk.endTime = chunk.startTime.addSecs(10);
        chunks.push_back(chunk);
        recognizers.parakeet->answers.scriptFile(
            systemName, FakeAnswer::success(QStringLiteral("the room said sentence %1").arg(i)));
        recognizers.parakeet->answers.scriptFile(
            micName, FakeAnswer::success(QStringLiteral("I said sentence %1").arg(i)));
    }

    // The endpoint runs on its own thread so its work is not counted as the service's.
    QThread serverThread;
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    serverThread.start();
    FakeOpenAIServer* server = nullptr;
    QMetaObject::invokeMethod(
        &serverContext, [&] { server = new FakeOpenAIServer; }, Qt::BlockingQueuedConnection);
    QUrl serverURL;
    QMetaObject::invokeMethod(
        server,
        [&] {
            // One word, so the same answer for every chunk is not cut as an overlap.
            server->script("/v1/audio/transcriptions", FakeOpenAIServer::json(R"({"text":"Acknowledged"})"));
            serverURL = server->url("/v1");
        },
        Qt::BlockingQueuedConnection);

    std::mutex handOverMutex;
    std::vector<QElapsedTimer> handedOver(chunkCount);
    QList<TranscriptionResult> results;
    Run* current = nullptr;
    const auto onResult = [&](const TranscriptionResult& result) {
        std::lock_guard lock(handOverMutex);
        current->latencies.push_back(double(handedOver[size_t(result.chunkIndex)].nsecsElapsed()) / 1e6);
        results.append(result);
    };

    const TranscriptionCollaborators collaborators{
        .recognizers = recognizers,
        .keySource = OpenAIKeySource{.apiKey = [] { return QStringLiteral("sk-bench-0123456789abcdef"); },
                                     .hasValidAPIKey = [] { return true; }},
        .openAIBaseURL = serverURL};

    Run local{"on-device", {}};
    current = &local;
    {
        auto service =
            CombinedTranscriptionService::create(onResult, {}, TranscriptionMethod::fluidAudio,
                                                 QStringLiteral("whisper-tiny"), std::nullopt, collaborators);
        while (!service->fluidModelLoaded())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        feed(app, *service, chunks, 20ms, 2 * chunkCount, results, handedOver, handOverMutex);
        print(local, app, int(results.size()));
    }

    results.clear();
    Run cloud{"cloud", {}};
    current = &cloud;
    {
        auto service =
            CombinedTranscriptionService::create(onResult, {}, TranscriptionMethod::openAI,
                                                 QStringLiteral("whisper-tiny"), std::nullopt, collaborators);
        feed(app, *service, chunks, 600ms, chunkCount, results, handedOver, handOverMutex);
        print(cloud, app, int(results.size()));
    }

    std::printf("peak memory %.1f MB\n", double(ProcessUsage::peakKilobytes()) / 1024.0);
    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
