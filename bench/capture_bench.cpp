// Records through the running sound server for a while (120 s by default, or the
// seconds given as the first argument) while sound plays into the default sink
// and the microphone, then prints the process CPU time per minute of audio, the
// peak memory and how much audio was lost. Run it inside
// scripts/with-test-services, which provides the sinks "bq_speakers" and
// "bq_mic_feed" it plays into.
#include "ProcessUsage.h"

#include "audio/AudioSourceManager.h"
#include "audio/RecordingService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>


#include <algorithm>
#include <cstdio>
#include <mutex>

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(10, atoi(argv[1])) : 120;
    const double chunkDuration = 10;

    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    const QString noise = home.filePath(QStringLiteral("speakers.wav"));
    const QString tone = home.filePath(QStringLiteral("mic.wav"));
    if (QProcess::execute(QStringLiteral("sox"),
                          {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                           QStringLiteral("-c"), QStringLiteral("2"), noise, QStringLiteral("synth"),
                           QStringLiteral("20"), QStringLiteral("pinknoise"), QStringLiteral("vol"),
                           QStringLiteral("0.3")}) != 0 ||
        QProcess::execute(QStringLiteral("sox"),
                          {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                           QStringLiteral("-c"), QStringLiteral("1"), tone, QStringLiteral("synth"),
                           QStringLiteral("20"), QStringLiteral("sine"), QStringLiteral("300")}) != 0) {
        std::fprintf(stderr, "capture_bench: sox could not make the test sounds\n");
        return 1;
    }
    std::unique_ptr<QProcess> speakers(playLooped(noise, QStringLiteral("bq_speakers")));
    std::unique_ptr<QProcess> microphone(playLooped(tone, QStringLiteral("bq_mic_feed")));

    RecordingService service(AudioSourceManager::shared());
    service.chunkDuration = chunkDuration;
    std::mutex mutex;
    QList<AudioChunk> chunks; // guarded by mutex
    service.chunkCompletedCallback = [&](const AudioChunk& chunk) {
        std::lock_guard lock(mutex);
        if (!chunk.isEager)
            chunks.append(chunk);
    };
    QString failure;
    service.errorCallback = [&failure](const Error& error) { failure = error.description; };
    QDir().mkpath(service.recordingFolderURL().toLocalFile());

    const double cpuBefore = ProcessUsage::cpuSeconds();
    QElapsedTimer wall;
    auto setup = service.setupMicrophone();
    if (setup)
        setup = service.startRecording();
    if (!setup) {
        std::fprintf(stderr, "capture_bench: %s\n", qPrintable(setup.error().description));
        return 1;
    }
    wall.start();
    QTimer::singleShot(seconds * 1000, &app, [&] {
        service.stopRecording();
        app.quit();
    });
    app.exec();
    const double elapsed = wall.elapsed() / 1000.0;
    const double cpu = ProcessUsage::cpuSeconds() - cpuBefore;
    speakers->kill();
    microphone->kill();
    speakers->waitForFinished();
    microphone->waitForFinished();

    // Each system chunk after the first starts with the 2 s overlap of the one
    // before. The first chunk also holds the device's start-up latency, so lost
    // audio is counted over the later chunks, against their wall-clock span.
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
    const double span = chunks.size() > 1 ? chunks[1].startTime.msecsTo(chunks.last().endTime) / 1000.0 : 0;
    const double startGap = chunks.isEmpty()
                                ? 0
                                : chunks[0].startTime.msecsTo(chunks[0].endTime) / 1000.0 -
                                      wavSeconds(folder.filePath(QStringLiteral("system_audio_0.wav")));
    const double systemMissing = std::max(0.0, span - systemSeconds);
    const double micMissing = std::max(0.0, span - micSeconds);
    std::printf("recorded              %.1f s in %lld chunks of %.0f s%s%s\n", elapsed,
                qlonglong(chunks.size()), chunkDuration,
                failure.isEmpty() ? "" : ", ended early: ", qPrintable(failure));
    std::printf("CPU time              %.3f s per minute of audio (%.2f%% of one core)\n", cpu * 60 / elapsed,
                100 * cpu / elapsed);
    std::printf("peak memory           %.1f MB\n", ProcessUsage::peakKilobytes() / 1024.0);
    std::printf("start-up latency      %.3f s of system audio before the first buffer\n", startGap);
    std::printf("system audio missing  %.3f s over %.1f s after the first chunk (%.0f buffers of 50 ms)\n",
                systemMissing, span, systemMissing / 0.05);
    std::printf(
        "microphone missing    %.3f s over %.1f s after the first chunk (%.0f buffers of 1024 frames)\n",
        micMissing, span,
        micMissing * wavLength(folder.filePath(QStringLiteral("mic_audio_0.wav"))).byteRate / 4 / 1024);
    return failure.isEmpty() ? 0 : 1;
}
