#include "LateTranscriptWriter.h"

#include "LateResultMerge.h"

#include "store/DatabaseNotifier.h"
#include "store/IsoDate.h"
#include "store/Note.h"
#include "transcription/TranscriptionResult.h"

LateTranscriptWriter::LateTranscriptWriter(DatabaseNotifier& notifier) : m_notifier(notifier) {}

void LateTranscriptWriter::follow(const QUuid& id, const QSet<QString>& recordings) {
    m_following[id] += recordings;
}

void LateTranscriptWriter::resultArrived(const TranscriptionResult& result) {
    for (auto following = m_following.cbegin(); following != m_following.cend(); ++following) {
        if (!following.value().contains(result.recording))
            continue;
        // The update time tells the meeting's screen to show the stored note again.
        m_notifier.changeNote(following.key(), [result, updatedAt = IsoDate::now()](Note& stored) {
            if (LateResultMerge::add(stored, {result}))
                stored.updatedAt = updatedAt;
        });
    }
}

void LateTranscriptWriter::stop(const QUuid& id) {
    m_following.remove(id);
}

void LateTranscriptWriter::stopAll() {
    m_following.clear();
}
