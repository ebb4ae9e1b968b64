#pragma once

#include <QList>
#include <QPair>

// Whisper decodes only the first ~29.5 s of a stream, so longer audio is cut
// into equal windows of at most 29 s (none of them tiny).
namespace WhisperWindows {

constexpr qsizetype maximumSamples = 29 * 16000;

// (first sample, sample count) of each window of `sampleCount` samples, in order.
QList<QPair<qsizetype, qsizetype>> split(qsizetype sampleCount);

} // namespace WhisperWindows
