/*
 * Turns recognized text into stored results. Each text is trimmed, checked for blanks, cut against
 * the previous text of its source and recording, and checked again before it is stored under its
 * folder. The previous texts and the stored results are separate state, so resetting the former
 * leaves the latter in place.
 */
#include "TranscriptCollector.h"

#include "TranscriptOverlap.h"

#include "audio/AudioChunk.h"

#include <algorithm>

namespace {

const QString blankAudio = QStringLiteral("[BLANK_AUDIO]");

} // namespace

std::optional<TranscriptionResult> TranscriptCollector::collect(const QString& text, const AudioChunk& chunk,
                                                                qint64 index, const QUrl& folder,
                                                                const QString& source, const QString& recording) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == blankAudio)
        return std::nullopt;
    QString& previous = previousText(source, recording);
    const QString rest = TranscriptOverlap::removeOverlap(previous, trimmed);
    // Keeps the whole text, not the cut rest, so the next chunk is compared with all its words,
    // even when nothing is left to deliver here.
    if (!chunk.isEager)
        previous = trimmed;
    // The cut can expose a blank marker: after "see you", the text "see you [BLANK_AUDIO]" leaves
    // only the marker.
    if (rest.trimmed().isEmpty() || rest == blankAudio)
        return std::nullopt;
    const TranscriptionResult result{rest, chunk.startTime, chunk.isPartial, index, source, chunk.isEager, recording};
    store(folder, result);
    return result;
}

void TranscriptCollector::store(const QUrl& folder, const TranscriptionResult& result) {
    auto& results = m_meetingTranscripts[folder];
    // A final result replaces both kinds of its chunk and source, an eager one only the eager.
    results.removeIf([&result](const TranscriptionResult& stored) {
        return stored.chunkIndex == result.chunkIndex && stored.source == result.source &&
               (stored.isEager || !result.isEager);
    });
    results.append(result);
    // Stable, so results with equal timestamps stay in the order they were stored.
    std::stable_sort(
        results.begin(), results.end(),
        [](const TranscriptionResult& a, const TranscriptionResult& b) { return a.timestamp < b.timestamp; });
}

QString& TranscriptCollector::previousText(const QString& source, const QString& recording) {
    // Creates empty texts for a recording not seen before. The returned reference points into the
    // hash, so use it before the hash changes again.
    PreviousTexts& texts = m_previous[recording];
    if (source == QLatin1String("mic"))
        return texts.lastTranscribedMicText;
    if (source == QLatin1String("combined"))
        return texts.lastTranscribedCombinedText;
    // Any source other than "mic" and "combined" shares the system text.
    return texts.lastTranscribedSystemText;
}

void TranscriptCollector::resetPreviousTranscripts() {
    m_previous.clear();
}
