#include "SessionTranscript.h"

#include "LiveTranscript.h"
#include "StructuredTranscriptEncoder.h"

void SessionTranscript::clear() {
    m_restored.clear();
    m_restoredText.clear();
    m_kept.clear();
    m_earlierIds.clear();
    m_firstResumedChunk.reset();
    finalTranscript = QString();
    structuredFinalTranscript = QStringLiteral("[]");
    transcriptionMessages = QList<TranscriptionResult>();
}

void SessionTranscript::restore(const QString& structured, const QString& plain) {
    auto decoded = TranscriptionResult::decodeArray(structured.toUtf8());
    // An unreadable transcript leaves nothing of an earlier meeting on screen.
    m_restored = decoded ? std::move(decoded).value() : QList<TranscriptionResult>();
    // A note whose results cannot be read still keeps its text.
    m_restoredText = m_restored.isEmpty() ? plain : QString();
    finalTranscript = plain;
    structuredFinalTranscript = structured;
    transcriptionMessages = m_restored;
}

void SessionTranscript::markEarlier(const QList<TranscriptionResult>& managerResults, qint64 nextChunkIndex) {
    m_firstResumedChunk = nextChunkIndex;
    m_earlierIds.clear();
    for (const auto& result : managerResults)
        m_earlierIds.insert(result.id());
}

QList<TranscriptionResult>
SessionTranscript::sessionResults(const QList<TranscriptionResult>& managerResults) const {
    if (!m_firstResumedChunk)
        return managerResults;
    QList<TranscriptionResult> results = m_restored;
    results.reserve(m_restored.size() + managerResults.size());
    for (const auto& result : managerResults) {
        // An earlier recording's chunk still being transcribed answers later
        // with an index below the resumed recording's first.
        if (result.chunkIndex >= *m_firstResumedChunk && !m_earlierIds.contains(result.id()))
            results.append(result);
    }
    return results;
}

void SessionTranscript::update(const QList<TranscriptionResult>& managerResults) {
    m_kept = LiveTranscript::keptInTimeOrder(sessionResults(managerResults));
    m_live.update(m_kept, m_restoredText);
    transcriptionMessages = LiveTranscript::displayed(m_kept);
    finalTranscript = m_live.plain();
    structuredFinalTranscript = m_live.structured();
}

void SessionTranscript::rebuild(const QList<TranscriptionResult>& managerResults) {
    const auto all = LiveTranscript::sortedByTime(sessionResults(managerResults));
    finalTranscript = LiveTranscript::plainText(all, QStringLiteral(" "), m_restoredText);
    structuredFinalTranscript = StructuredTranscriptEncoder::encode(all);
}

QString SessionTranscript::forAI() const {
    return LiveTranscript::formatTranscriptForAI(transcriptionMessages());
}
