#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Generates the scripted speech models into `folder` (see make_speech_fixtures.py);
// yields the generator's error output, empty on success.
inline QString makeSpeechFixtures(const QString& folder) {
    QProcess generator;
    generator.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(BQ_SPEECH_FIXTURE_SCRIPT), folder});
    if (!generator.waitForFinished(120000) || generator.exitCode() != 0) {
        return QString::fromUtf8(generator.readAllStandardError()) + generator.errorString();
    }
    return {};
}

// A 16-bit PCM WAV file holding a 440 Hz tone.
inline bool writeTone(const QString& path, double seconds, int rate, int channels = 1) {
    const auto frames = static_cast<quint32>(seconds * rate);
    const quint32 dataBytes = frames * static_cast<quint32>(channels) * 2;
    QByteArray wav("RIFF");
    auto put32 = [&wav](quint32 v) {
        wav.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 4);
    };
    auto put16 = [&wav](quint16 v) {
        wav.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 2);
    };
    put32(36 + dataBytes);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(static_cast<quint16>(channels));
    put32(static_cast<quint32>(rate));
    put32(static_cast<quint32>(rate * channels * 2));
    put16(static_cast<quint16>(channels * 2));
    put16(16);
    wav.append("data");
    put32(dataBytes);
    for (quint32 i = 0; i < frames; ++i) {
        const auto sample = static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * i / rate));
        for (int c = 0; c < channels; ++c) {
            put16(static_cast<quint16>(sample));
        }
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

// The error text of a result, empty when it succeeded (for test messages).
template <class T> QByteArray errorText(const std::optional<Result<T>>& result) {
    if (!result) {
        return "no answer";
    }
    return result->ok() ? QByteArray() : result->error().description.toUtf8();
}

// Runs the event loop until an operation whose completion may come on any
// thread has completed (or a generous limit passes: then nothing is returned).
template <class T>
std::optional<Result<T>> await(const std::function<void(std::function<void(Result<T>)>)>& start,
                               int limitMs = 60000) {
    struct Slot {
        std::mutex mutex;
        std::optional<Result<T>> result;
        int calls = 0;
    };
    auto slot = std::make_shared<Slot>();
    start([slot](Result<T> value) {
        std::lock_guard lock(slot->mutex);
        ++slot->calls;
        slot->result = std::move(value);
    });
    (void)QTest::qWaitFor(
        [&slot] {
            std::lock_guard lock(slot->mutex);
            return slot->calls > 0;
        },
        limitMs);
    std::lock_guard lock(slot->mutex);
    return slot->result;
}
