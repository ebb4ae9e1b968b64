/*
 * Passes each result to every note that follows its recording and counts, per recording, the
 * writes queued and landed. resultArrived() raises the first count and each write's completion the
 * second, which releases the afterStored() callbacks whose share of the writes is in. Both a
 * landing and stop() try to drop the counts, since either may be the last thing that kept them.
 */
#include "LateTranscriptWriter.h"

#include "LateResultMerge.h"

#include "store/DatabaseNotifier.h"
#include "store/IsoDate.h"
#include "store/Note.h"
#include "transcription/TranscriptionResult.h"

#include <QPointer>

#include <algorithm>
#include <utility>

LateTranscriptWriter::LateTranscriptWriter(DatabaseNotifier& notifier) : m_notifier(notifier) {}

void LateTranscriptWriter::follow(const QUuid& id, const QSet<QString>& recordings) {
    m_following[id] += recordings;
}

void LateTranscriptWriter::resultArrived(const TranscriptionResult& result) {
    for (auto following = m_following.cbegin(); following != m_following.cend(); ++following) {
        if (!following.value().contains(result.recording))
            continue;
        // Counted before the write is queued, so no completion can be ahead of it. A result that
        // two notes follow counts as two writes.
        ++m_writes[result.recording].queued;
        // The update time tells the meeting's screen to show the stored note again.
        m_notifier.changeNote(
            following.key(),
            [result, updatedAt = IsoDate::now()](Note& stored) {
                if (LateResultMerge::add(stored, {result}))
                    stored.updatedAt = updatedAt;
            },
            [this, context = QPointer<QObject>(&m_context),
             recording = result.recording](const Result<void>& written) {
                if (context)
                    landed(recording, bool(written));
            });
    }
}

bool LateTranscriptWriter::isFollowingRecording(const QString& recording) const {
    return std::any_of(m_following.cbegin(), m_following.cend(),
                       [&recording](const QSet<QString>& recordings) { return recordings.contains(recording); });
}

void LateTranscriptWriter::afterStored(const QString& recording, std::function<void()> stored) {
    const auto writes = m_writes.find(recording);
    // None kept: every write of it is in.
    if (writes == m_writes.end())
        return stored();
    // The failure stays until forget() drops the entry, so later callbacks for a recording still
    // followed are dropped too.
    if (writes->failed)
        return;
    if (writes->landed == writes->queued)
        return stored();
    // With 5 queued and 3 landed, the callback waits for the count to reach 5; a sixth write
    // queued later does not hold it back.
    writes->waiting.append({writes->queued, std::move(stored)});
}

void LateTranscriptWriter::landed(const QString& recording, bool ok) {
    Writes& writes = m_writes[recording];
    ++writes.landed;
    writes.failed = writes.failed || !ok;
    QList<std::function<void()>> due;
    if (writes.failed) {
        writes.waiting.clear();
    } else {
        writes.waiting.removeIf([&](const auto& waiting) {
            if (waiting.first > writes.landed)
                return false;
            due.append(waiting.second);
            return true;
        });
    }
    // This may erase the entry that `writes` refers to, and a callback may change the table, so
    // the due callbacks were copied out first and run last.
    forget(recording);
    for (const auto& stored : due)
        stored();
}

void LateTranscriptWriter::forget(const QString& recording) {
    const auto writes = m_writes.constFind(recording);
    if (writes != m_writes.cend() && writes->landed == writes->queued && !isFollowingRecording(recording))
        m_writes.erase(writes);
}

void LateTranscriptWriter::stop(const QUuid& id) {
    // take() removes the note before forget() asks whether any note still follows the recording.
    for (const QString& recording : m_following.take(id))
        forget(recording);
}
