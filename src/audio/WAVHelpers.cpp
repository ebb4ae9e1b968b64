#include "WAVHelpers.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

void appendUInt32(QByteArray& out, uint32_t value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendUInt16(QByteArray& out, uint16_t value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

} // namespace

QByteArray makeWAVData(const QByteArray& pcm, uint16_t channels, uint16_t bitsPerSample, double sampleRate) {
    const uint16_t blockAlign = uint16_t(uint16_t(channels * bitsPerSample) / 8);
    const uint32_t rate = uint32_t(sampleRate);
    const uint32_t byteRate = rate * blockAlign;
    const uint32_t dataSize = uint32_t(pcm.size());

    QByteArray out;
    out.reserve(44 + pcm.size());
    out.append("RIFF", 4);
    appendUInt32(out, 36 + dataSize);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    appendUInt32(out, 16);
    appendUInt16(out, 1);
    appendUInt16(out, channels);
    appendUInt32(out, rate);
    appendUInt32(out, byteRate);
    appendUInt16(out, blockAlign);
    appendUInt16(out, bitsPerSample);
    out.append("data", 4);
    appendUInt32(out, dataSize);
    out.append(pcm);
    return out;
}

QByteArray normalizePCM16(const QByteArray& pcm, float targetPeak) {
    if (pcm.size() < 2)
        return pcm;
    const qsizetype count = pcm.size() / 2;
    const auto* bytes = reinterpret_cast<const uchar*>(pcm.constData());
    int peak = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const int sample = qFromLittleEndian<int16_t>(bytes + 2 * i);
        peak = std::max(peak, sample == -32768 ? 32767 : std::abs(sample));
    }
    if (peak == 0)
        return pcm;
    const float gain = targetPeak * 32767.0f / float(peak);
    if (gain <= 1.1f)
        return pcm;

    QByteArray out(count * 2, Qt::Uninitialized);
    auto* target = reinterpret_cast<uchar*>(out.data());
    for (qsizetype i = 0; i < count; ++i) {
        const float scaled = gain * float(qFromLittleEndian<int16_t>(bytes + 2 * i));
        qToLittleEndian(int16_t(std::clamp(scaled, -32768.0f, 32767.0f)), target + 2 * i);
    }
    return out;
}

float pcm16Level(const int16_t* samples, size_t count) {
    if (count == 0)
        return 0;
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const double x = samples[i] / 32767.0;
        sum += x * x;
    }
    const double decibels = 20 * std::log10(std::sqrt(sum / double(count)));
    return float((std::max(decibels, -60.0) + 60) / 60);
}
