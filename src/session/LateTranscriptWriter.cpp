#include "LateTranscriptWriter.h"

#include "LateResultMerge.h"

#include "store/DatabaseNotifier.h"
#include "store/IsoDate.h"
#include "store/Note.h"
#include "transcription/TranscriptionResult.h"

#include <algorithm>

LateTranscriptWriter::LateTranscriptWriter(DatabaseNotifier& notifier) : m_notifier(notifier) {}

void LateTranscriptWriter::follow(const QUuid& id, const QSet<QString>& recordings) {
    m_following[id] += recordings;
}

void LateTranscriptWriter::resultArrived(const TranscriptionResult& result) {
    for (auto following = m_following.cbegin(); following != m_following.cend(); ++following) {
        if (!following.value().contains(result.recording))
            continue;
        ++(*m_writes)[result.recording].queued;
        // The update time tells the meeting's screen to show the stored note again.
        m_notifier.changeNote(
            following.key(),
            [result, updatedAt = IsoDate::now()](Note& stored) {
                if (LateResultMerge::add(stored, {result}))
                    stored.updatedAt = updatedAt;
            },
            [writes = std::weak_ptr(m_writes), recording = result.recording](const Result<void>& written) {
                if (const auto alive = writes.lock())
                    landed(*alive, recording, bool(written));
            });
    }
}

bool LateTranscriptWriter::isFollowingRecording(const QString& recording) const {
    return std::any_of(m_following.cbegin(), m_following.cend(),
                       [&recording](const QSet<QString>& recordings) { return recordings.contains(recording); });
}

void LateTranscriptWriter::afterStored(const QString& recording, std::function<void()> stored) {
    Writes& writes = (*m_writes)[recording];
    if (writes.failed)
        return;
    if (writes.landed == writes.queued)
        return stored();
    writes.waiting.append({writes.queued, std::move(stored)});
}

void LateTranscriptWriter::landed(QHash<QString, Writes>& all, const QString& recording, bool ok) {
    Writes& writes = all[recording];
    ++writes.landed;
    writes.failed = writes.failed || !ok;
    if (writes.failed)
        return writes.waiting.clear();
    QList<std::function<void()>> due;
    writes.waiting.removeIf([&](const auto& waiting) {
        if (waiting.first > writes.landed)
            return false;
        due.append(waiting.second);
        return true;
    });
    for (const auto& stored : due)
        stored();
}

void LateTranscriptWriter::stop(const QUuid& id) {
    m_following.remove(id);
}

void LateTranscriptWriter::stopAll() {
    m_following.clear();
}
