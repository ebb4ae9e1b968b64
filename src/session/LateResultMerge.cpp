/*
 * Merges transcription results that arrive late into a note, replacing what they supersede. When
 * the structured transcript decodes, both stored forms are rebuilt from one sorted list; otherwise
 * the plain text alone is extended. The returned flag tells whether the note changed.
 */
#include "LateResultMerge.h"

#include "LiveTranscript.h"
#include "StructuredTranscriptEncoder.h"

#include "store/Note.h"
#include "transcription/TranscriptionResult.h"

namespace {

// The stored form keeps whole seconds.
bool sameChunkAndSource(const TranscriptionResult& a, const TranscriptionResult& b) {
    return a.chunkIndex == b.chunkIndex && a.source == b.source &&
           a.timestamp.toSecsSinceEpoch() == b.timestamp.toSecsSinceEpoch();
}

// Takes `result` into `results`; false when it adds nothing.
bool take(QList<TranscriptionResult>& results, const TranscriptionResult& result) {
    for (const auto& held : results) {
        if (!sameChunkAndSource(held, result))
            continue;
        // A final result never gives way to an eager one, and a repeated final text changes
        // nothing.
        if (!held.isEager && (result.isEager || held.text == result.text))
            return false;
        if (held.isEager && result.isEager && held.text == result.text)
            return false;
    }
    // A final result replaces every held one for its chunk; an eager one replaces only an eager
    // one with different text.
    results.removeIf([&](const TranscriptionResult& held) {
        return sameChunkAndSource(held, result) && (held.isEager || !result.isEager);
    });
    results.append(result);
    return true;
}

} // namespace

namespace LateResultMerge {

bool add(Note& note, const QList<TranscriptionResult>& results) {
    auto decoded = TranscriptionResult::decodeArray(note.structuredTranscript.toUtf8());
    if (!decoded) {
        bool changed = false;
        for (const auto& result : results) {
            // Plain text cannot be corrected later, so eager results stay out.
            if (result.isEager || note.rawTranscript.contains(result.text))
                continue;
            note.rawTranscript = LiveTranscript::plainText({result}, QStringLiteral(" "), note.rawTranscript);
            changed = true;
        }
        return changed;
    }
    QList<TranscriptionResult> stored = std::move(decoded).value();
    bool changed = false;
    // take stands before the || so that it runs for every result, even after a change.
    for (const auto& result : results)
        changed = take(stored, result) || changed;
    if (!changed)
        return false;
    const auto sorted = LiveTranscript::sortedByTime(stored);
    note.structuredTranscript = StructuredTranscriptEncoder::encode(sorted);
    note.rawTranscript = LiveTranscript::plainText(sorted, QStringLiteral(" "));
    return true;
}

} // namespace LateResultMerge
