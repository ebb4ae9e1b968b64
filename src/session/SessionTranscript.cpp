#include "SessionTranscript.h"

#include "LiveTranscript.h"
#include "StructuredTranscriptEncoder.h"

void SessionTranscript::clear() {
    m_origin = {};
    m_kept.clear();
    finalTranscript = QString();
    structuredFinalTranscript = QStringLiteral("[]");
    transcriptionMessages = QList<TranscriptionResult>();
}

void SessionTranscript::restore(const QString& structured, const QString& plain) {
    auto decoded = TranscriptionResult::decodeArray(structured.toUtf8());
    // An unreadable transcript leaves nothing of an earlier meeting on screen.
    m_origin.restored = decoded ? std::move(decoded).value() : QList<TranscriptionResult>();
    // A note whose results cannot be read still keeps its text.
    m_origin.restoredText = m_origin.restored.isEmpty() ? plain : QString();
    finalTranscript = plain;
    structuredFinalTranscript = structured;
    transcriptionMessages = m_origin.restored;
}

void SessionTranscript::markEarlier(const QList<TranscriptionResult>& managerResults, qint64 nextChunkIndex) {
    m_origin.firstResumedChunk = nextChunkIndex;
    m_origin.earlierIds.clear();
    for (const auto& result : managerResults)
        m_origin.earlierIds.insert(result.id());
}

QList<TranscriptionResult> SessionTranscript::Origin::results(const QList<TranscriptionResult>& managerResults,
                                                              std::optional<qint64> endChunk) const {
    const auto own = [&](const TranscriptionResult& result) {
        return !endChunk || result.chunkIndex < *endChunk;
    };
    if (!firstResumedChunk) {
        QList<TranscriptionResult> results = managerResults;
        results.removeIf([&](const TranscriptionResult& result) { return !own(result); });
        return results;
    }
    QList<TranscriptionResult> results = restored;
    results.reserve(restored.size() + managerResults.size());
    for (const auto& result : managerResults) {
        // An earlier recording's chunk still being transcribed answers later
        // with an index below the resumed recording's first.
        if (result.chunkIndex >= *firstResumedChunk && !earlierIds.contains(result.id()) && own(result))
            results.append(result);
    }
    return results;
}

SessionTranscript::Texts SessionTranscript::Origin::texts(const QList<TranscriptionResult>& managerResults,
                                                          std::optional<qint64> endChunk) const {
    const auto all = LiveTranscript::sortedByTime(results(managerResults, endChunk));
    return {LiveTranscript::plainText(all, QStringLiteral(" "), restoredText),
            StructuredTranscriptEncoder::encode(all)};
}

void SessionTranscript::update(const QList<TranscriptionResult>& managerResults) {
    m_kept = LiveTranscript::keptInTimeOrder(m_origin.results(managerResults));
    m_live.update(m_kept, m_origin.restoredText);
    transcriptionMessages = LiveTranscript::displayed(m_kept);
    finalTranscript = m_live.plain();
    structuredFinalTranscript = m_live.structured();
}

void SessionTranscript::rebuild(const QList<TranscriptionResult>& managerResults) {
    auto texts = m_origin.texts(managerResults);
    finalTranscript = std::move(texts.plain);
    structuredFinalTranscript = std::move(texts.structured);
}

SessionTranscript::LaterTexts SessionTranscript::laterTexts(const QList<TranscriptionResult>& managerResults,
                                                            qint64 endChunk) const {
    // A snapshot's text gives way to its chunk's finished one; a finished text stays.
    const auto finished = [](const QList<TranscriptionResult>& results) {
        QSet<QString> ids;
        for (const auto& result : results)
            if (!result.isEager)
                ids.insert(result.id());
        return ids;
    };
    return [origin = m_origin, endChunk, finished,
            had = finished(m_origin.results(managerResults, endChunk))](
               const QList<TranscriptionResult>& later) -> std::optional<Texts> {
        if (!finished(origin.results(later, endChunk)).contains(had))
            return std::nullopt;
        return origin.texts(later, endChunk);
    };
}

QString SessionTranscript::forAI() const {
    return LiveTranscript::formatTranscriptForAI(transcriptionMessages());
}
