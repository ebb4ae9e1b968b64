#pragma once

#include "audio/AudioChunk.h"
#include "audio/WAVHelpers.h"

#include <QDir>
#include <QFile>

#include <cmath>

// Chunk files as the recorder writes them: 16-bit mono PCM WAV.
namespace ChunkFiles {

// `seconds` of a sine at `hertz` with peak `amplitude` (0 writes silence, a
// length of 0 an empty file with a valid header).
inline QString writeTone(const QString& path, double seconds, int rate, double amplitude = 0.5,
                         double hertz = 440.0) {
    const auto frames = qsizetype(std::llround(seconds * rate));
    QByteArray pcm(frames * 2, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (qsizetype i = 0; i < frames; ++i)
        samples[i] =
            qint16(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hertz * double(i) / rate)));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(makeWAVData(pcm, 1, 16, rate));
    return path;
}

// A finished chunk in `folder` with a second of sound in each file.
inline AudioChunk finished(const QString& folder, qint64 index, const QDateTime& start, int rate = 16000) {
    AudioChunk chunk;
    chunk.systemAudioURL = QUrl::fromLocalFile(
        writeTone(QDir(folder).filePath(QStringLiteral("system_audio_%1.wav").arg(index)), 1.0, rate));
    chunk.micAudioURL = QUrl::fromLocalFile(writeTone(
        QDir(folder).filePath(QStringLiteral("mic_audio_%1.wav").arg(index)), 1.0, rate, 0.3, 660.0));
    chunk.startTime = start;
    chunk.endTime = start.addSecs(10);
    return chunk;
}

// An eager snapshot in the temporary folder `folder`; its microphone file is
// the shared placeholder, which is never written.
inline AudioChunk eager(const QString& folder, qint64 index, int milliseconds, const QDateTime& start,
                        int rate = 16000) {
    AudioChunk chunk;
    chunk.systemAudioURL = QUrl::fromLocalFile(writeTone(
        QDir(folder).filePath(QStringLiteral("eager_system_%1_%2.wav").arg(index).arg(milliseconds)), 1.0,
        rate));
    chunk.micAudioURL =
        QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("eager_mic_placeholder.wav")));
    chunk.startTime = start;
    chunk.endTime = start.addMSecs(milliseconds);
    chunk.isEager = true;
    return chunk;
}

} // namespace ChunkFiles
