/*
 * Wraps PCM bytes in a WAV header, raises quiet 16-bit audio and measures its level. Both
 * normalizing functions first ask for a gain; without one they pass the input on unscaled,
 * otherwise they write the scaled samples straight into a buffer they have sized beforehand. No
 * state is kept between calls.
 */
#include "WAVHelpers.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>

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

// The 44-byte RIFF/WAVE header for `dataSize` bytes of PCM.
void appendWAVHeader(QByteArray& out, uint32_t dataSize, uint16_t channels, uint16_t bitsPerSample,
                     double sampleRate) {
    // Bytes per frame: 2 channels of 16 bits give 32 / 8 = 4, so 48000 Hz makes a byte rate of
    // 192000.
    const uint16_t blockAlign = uint16_t(uint16_t(channels * bitsPerSample) / 8);
    const uint32_t rate = uint32_t(sampleRate);
    const uint32_t byteRate = rate * blockAlign;
    out.append("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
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
}

// The gain that lifts the peak of `pcm` to `targetPeak`, or nothing when the audio stays as it is.
std::optional<float> normalizationGain(const QByteArray& pcm, float targetPeak) {
    if (pcm.size() < 2)
        return std::nullopt;
    const qsizetype count = pcm.size() / 2;
    const auto* bytes = reinterpret_cast<const uchar*>(pcm.constData());
    int peak = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const int sample = qFromLittleEndian<int16_t>(bytes + 2 * i);
        // -32768 has no positive 16-bit counterpart, so it counts as 32767 and the peak stays
        // within the range the gain is computed from.
        peak = std::max(peak, sample == -32768 ? 32767 : std::abs(sample));
    }
    // Pure silence would divide by zero below.
    if (peak == 0)
        return std::nullopt;
    // With a target of 0.9, a peak of 16384 gives about 1.8; a peak of 28000 gives about 1.05,
    // which is too small a lift to apply.
    const float gain = targetPeak * 32767.0f / float(peak);
    if (gain <= 1.1f)
        return std::nullopt;
    return gain;
}

// Writes the whole samples of `pcm` times `gain` to `target`; an odd trailing byte is left out.
void scalePCM16(const QByteArray& pcm, float gain, char* target) {
    const qsizetype count = pcm.size() / 2;
    const auto* bytes = reinterpret_cast<const uchar*>(pcm.constData());
    for (qsizetype i = 0; i < count; ++i) {
        const float scaled = gain * float(qFromLittleEndian<int16_t>(bytes + 2 * i));
        // A target above 1 can push samples past the 16-bit range, where the conversion would be
        // undefined, so the clamp must come first. The fraction is cut toward zero.
        qToLittleEndian(int16_t(std::clamp(scaled, -32768.0f, 32767.0f)), target + 2 * i);
    }
}

} // namespace

QByteArray makeWAVData(const QByteArray& pcm, uint16_t channels, uint16_t bitsPerSample, double sampleRate) {
    QByteArray out;
    out.reserve(44 + pcm.size());
    appendWAVHeader(out, uint32_t(pcm.size()), channels, bitsPerSample, sampleRate);
    out.append(pcm);
    return out;
}

QByteArray normalizePCM16(const QByteArray& pcm, float targetPeak) {
    const auto gain = normalizationGain(pcm, targetPeak);
    if (!gain)
        return pcm;
    // Rounds down to whole samples, 7 bytes to 6; scalePCM16 fills every byte, so the buffer needs
    // no initial value.
    QByteArray out(pcm.size() / 2 * 2, Qt::Uninitialized);
    scalePCM16(pcm, *gain, out.data());
    return out;
}

QByteArray makeNormalizedWAVData(const QByteArray& pcm, float targetPeak, uint16_t channels,
                                 double sampleRate) {
    const auto gain = normalizationGain(pcm, targetPeak);
    if (!gain)
        return makeWAVData(pcm, channels, 16, sampleRate);
    const qsizetype dataSize = pcm.size() / 2 * 2;
    QByteArray out;
    out.reserve(44 + dataSize);
    appendWAVHeader(out, uint32_t(dataSize), channels, 16, sampleRate);
    // The size must cover the samples before scalePCM16 writes through the raw pointer; the
    // earlier reserve keeps this from reallocating.
    out.resize(44 + dataSize);
    scalePCM16(pcm, *gain, out.data() + 44);
    return out;
}

float pcm16Level(const int16_t* samples, size_t count) {
    // Avoids 0 / 0, whose NaN would pass through the floor below.
    if (count == 0)
        return 0;
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const double x = samples[i] / 32767.0;
        sum += x * x;
    }
    // Silence gives minus infinity here, which the -60 floor turns into level 0. An RMS of 0.1 is
    // -20 dB, so the level is 40 / 60, about 0.67.
    const double decibels = 20 * std::log10(std::sqrt(sum / double(count)));
    return float((std::max(decibels, -60.0) + 60) / 60);
}
