#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Pure helpers over signed 16-bit little-endian PCM; safe on any thread.

// The PCM bytes behind a 44-byte RIFF/WAVE header (no other chunk). The rate is
// truncated to whole hertz.
QByteArray makeWAVData(const QByteArray& pcm, uint16_t channels, uint16_t bitsPerSample, double sampleRate);

// Raises quiet audio so its peak reaches `targetPeak` of full scale: one gain for
// the whole buffer, never below 1.1, so audio is never attenuated.
QByteArray normalizePCM16(const QByteArray& pcm, float targetPeak);

// makeWAVData(normalizePCM16(pcm, targetPeak), channels, 16, sampleRate), built
// in one buffer without the intermediate copies.
QByteArray makeNormalizedWAVData(const QByteArray& pcm, float targetPeak, uint16_t channels,
                                 double sampleRate);

// 0 for silence (-60 dB and below) to 1 at full scale, linear in decibels.
float pcm16Level(const int16_t* samples, size_t count);
