/*
 * Keeps the last text together with its decoded, sorted results. A failed decode is kept as an
 * empty list, so the same unreadable text is not tried again.
 */
#include "StoredTranscript.h"

#include "TranscriptEntries.h"

#include "transcription/TranscriptionResult.h"

const QList<TranscriptionResult>& StoredTranscript::results(const QString& structuredTranscript) {
    if (structuredTranscript != m_source) {
        m_source = structuredTranscript;
        auto decoded = TranscriptionResult::decodeArray(structuredTranscript.toUtf8());
        m_results =
            decoded ? TranscriptEntries::sorted(std::move(decoded).value()) : QList<TranscriptionResult>();
    }
    // The reference is to the member, so a later call with another text changes what it shows.
    return m_results;
}
