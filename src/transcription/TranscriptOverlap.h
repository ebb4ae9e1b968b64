#pragma once

#include <QString>

// Chunks overlap by 2 s, so a text often begins with the last words of the
// previous text of its source.
namespace TranscriptOverlap {

// `current` without its first k words when they equal, ignoring case, the last k
// words of `previous` (2 <= k <= 15, the longest match wins); otherwise `current`
// unchanged. Words are split at blanks only.
QString removeOverlap(const QString& previous, const QString& current);

} // namespace TranscriptOverlap
