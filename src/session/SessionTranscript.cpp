/*
 * Decides which of the manager's results belong to the meeting and turns them into a display list,
 * a plain text and a JSON text. m_origin holds what that decision needs: clear() empties it,
 * restore() fills it from a stored note, and markEarlier() adds what the manager held at the
 * resume. restore() has to come before markEarlier(), since it resets every mark. update() and
 * rebuild() both filter through Origin::results(), so they agree on what is the meeting's.
 */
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

namespace {

// The recording is part of the key, so an id found in two recordings stays apart: id 3 gives "A|3"
// for A and "B|3" for B.
QString heldKey(const TranscriptionResult& result) {
    return result.recording + QLatin1Char('|') + result.id();
}

} // namespace

void SessionTranscript::restore(const QString& structured, const QString& plain, const QString& recording) {
    auto decoded = TranscriptionResult::decodeArray(structured.toUtf8());
    // This also resets `resumed` and `marked`, so the next markEarlier() counts as the first
    // again.
    m_origin = {};
    // An unreadable transcript leaves nothing of an earlier meeting on screen.
    m_origin.restored = decoded ? std::move(decoded).value() : QList<TranscriptionResult>();
    // A note whose results cannot be read still keeps its text.
    m_origin.restoredText = m_origin.restored.isEmpty() ? plain : QString();
    // An empty name stored here would make results without a recording count as the meeting's own.
    if (!recording.isEmpty())
        m_origin.ownRecordings.insert(recording);
    finalTranscript = plain;
    structuredFinalTranscript = structured;
    transcriptionMessages = m_origin.restored;
}

void SessionTranscript::markEarlier(const QList<TranscriptionResult>& managerResults,
                                    const QSet<QString>& managerRecordings) {
    // Say A is the note's own recording. The first call puts A's result 1 in `earlier`, as the
    // restored list stands for it. If A's result 2 arrives before a second call, that call skips
    // it, because `marked` is set and A is own, so it still counts as new.
    m_origin.resumed = true;
    for (const auto& recording : managerRecordings)
        if (!m_origin.ownRecordings.contains(recording))
            m_origin.foreignRecordings.insert(recording);
    // What the note's own recording gave after it was read is its own.
    for (const auto& result : managerResults)
        if (!m_origin.marked || !m_origin.ownRecordings.contains(result.recording))
            m_origin.earlier.insert(heldKey(result));
    m_origin.marked = true;
}

QList<TranscriptionResult> SessionTranscript::Origin::results(const QList<TranscriptionResult>& managerResults) const {
    if (!resumed)
        return managerResults;
    // With 1 and 2 restored, and a manager holding 2 (in `earlier`) and 3, the list becomes 1, 2,
    // 3: nothing is doubled.
    QList<TranscriptionResult> results = restored;
    results.reserve(restored.size() + managerResults.size());
    for (const auto& result : managerResults)
        if (!foreignRecordings.contains(result.recording) && !earlier.contains(heldKey(result)))
            results.append(result);
    return results;
}

void SessionTranscript::update(const QList<TranscriptionResult>& managerResults) {
    m_kept = LiveTranscript::keptInTimeOrder(m_origin.results(managerResults));
    // The texts come from all of m_kept, not from the displayed part, so results that leave the
    // screen stay in the text.
    m_live.update(m_kept, m_origin.restoredText);
    transcriptionMessages = LiveTranscript::displayed(m_kept);
    finalTranscript = m_live.plain();
    structuredFinalTranscript = m_live.structured();
}

void SessionTranscript::rebuild(const QList<TranscriptionResult>& managerResults) {
    const auto all = LiveTranscript::sortedByTime(m_origin.results(managerResults));
    finalTranscript = LiveTranscript::plainText(all, QStringLiteral(" "), m_origin.restoredText);
    structuredFinalTranscript = StructuredTranscriptEncoder::encode(all);
}

// Own recordings are added last, so they are in the set even when the manager does not list them:
// {A, B} with B foreign and C own gives {A, C}.
QSet<QString> SessionTranscript::ownRecordings(const QSet<QString>& managerRecordings) const {
    return (managerRecordings - m_origin.foreignRecordings) + m_origin.ownRecordings;
}

QString SessionTranscript::forAI() const {
    return LiveTranscript::formatTranscriptForAI(transcriptionMessages());
}
