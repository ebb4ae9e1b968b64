#include "LateTranscriptWriter.h"

#include "platform/MainThread.h"
#include "store/DatabaseNotifier.h"
#include "store/IsoDate.h"
#include "store/Note.h"

LateTranscriptWriter::LateTranscriptWriter(DatabaseNotifier& notifier, Source source)
    : m_notifier(notifier), m_source(std::move(source)) {}

void LateTranscriptWriter::follow(const QUuid& id, SessionTranscript::LaterTexts texts,
                                  SessionTranscript::Texts now) {
    stop(id);
    m_following.push_back({id, std::move(texts), std::move(now)});
}

void LateTranscriptWriter::resultsChanged() {
    if (m_following.empty() || std::exchange(m_checkQueued, true))
        return;
    // A result arrives in two changes: the entries it replaces leave, then it comes.
    MainThread::post(&m_context, [this] {
        m_checkQueued = false;
        check();
    });
}

void LateTranscriptWriter::check() {
    const auto& results = m_source.results();
    std::erase_if(m_following, [&](Following& following) { return !bringUpToDate(following, results); });
    if (!m_source.awaiting())
        stopAll();
}

bool LateTranscriptWriter::bringUpToDate(Following& following, const QList<TranscriptionResult>& results) {
    const auto texts = following.texts(results);
    if (!texts)
        return false;
    if (*texts == following.written)
        return true;
    following.written = *texts;
    // The update time tells the meeting's screen to show the stored note again.
    m_notifier.changeNote(following.id, [texts = *texts, updatedAt = IsoDate::now()](Note& stored) {
        stored.rawTranscript = texts.plain;
        stored.structuredTranscript = texts.structured;
        stored.updatedAt = updatedAt;
    });
    return true;
}

void LateTranscriptWriter::stop(const QUuid& id) {
    std::erase_if(m_following, [&](const Following& following) { return following.id == id; });
}

void LateTranscriptWriter::stopAll() {
    m_following.clear();
}
