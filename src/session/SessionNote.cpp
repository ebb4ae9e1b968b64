/*
 * Keeps track of which stored row belongs to the current session, from the starting row through
 * saving to closing. The id is handed out before the insert is answered, so m_queuedRows holds ids
 * still waiting and m_removeWhenIn holds removals put off until then. The writer does the storing;
 * callbacks report new rows and warnings.
 */
#include "SessionNote.h"

#include "MeetingNoteWriter.h"

SessionNote::SessionNote(MeetingNoteWriter& writer, std::function<void(const QUuid&)> created,
                         std::function<void(const QString&)> warn)
    : m_writer(writer), m_created(std::move(created)), m_warn(std::move(warn)) {}

void SessionNote::ensure(std::function<void(const QUuid&)> ready) {
    if (currentSessionNoteId())
        return ready(*currentSessionNoteId());
    const QUuid id = QUuid::createUuid();
    m_queuedRows.insert(id);
    // Set before the insert is queued, so an answer that comes at once still finds the session on
    // this note.
    currentSessionNoteId = id;
    m_writer.insertStarting(id, [this, id](bool inserted) { startingRowAnswered(id, inserted); });
    ready(id);
}

void SessionNote::startingRowAnswered(const QUuid& id, bool inserted) {
    m_queuedRows.remove(id);
    // A discard asked for while the insert was pending is settled here; a row that never got in
    // needs no removal.
    if (const auto remove = m_removeWhenIn.take(id)) {
        if (inserted)
            remove();
        return;
    }
    // A session that has moved on to another note is not told of this one.
    if (currentSessionNoteId() != id)
        return;
    if (inserted) {
        hasCreatedNoteForCurrentSession = true;
        return;
    }
    // A refused insert is published by the store and warned of here, once;
    // the checkpoints or the save write the note again.
    if (const auto warning = m_writer.refusalWarning())
        m_warn(*warning);
}

// A queued insert counts too.
bool SessionNote::hasStartingRow() const {
    const auto id = currentSessionNoteId();
    return id && (hasCreatedNoteForCurrentSession() || m_queuedRows.contains(*id));
}

// Removing before the insert is answered could let the row appear afterwards.
void SessionNote::discardStartingRow(const QUuid& id, std::function<void()> remove) {
    if (m_queuedRows.contains(id))
        m_removeWhenIn.insert(id, std::move(remove));
    else
        remove();
}

void SessionNote::save(bool resuming, std::function<void(bool)> done) {
    const auto target = resuming && resumedNoteId() ? resumedNoteId() : currentSessionNoteId();
    if (target) {
        return m_writer.save(*target, [this, id = *target, done](MeetingNoteWriter::Saved saved) {
            if (saved == MeetingNoteWriter::Saved::writtenAgain) {
                // The row had gone and was made anew, so it is announced like a new one.
                hasCreatedNoteForCurrentSession = true;
                m_created(id);
            }
            done(saved != MeetingNoteWriter::Saved::failed);
        });
    }
    m_writer.create([this, done](std::optional<QUuid> id) {
        if (!id)
            return done(false);
        hasCreatedNoteForCurrentSession = true;
        currentSessionNoteId = id;
        m_created(*id);
        const auto written = m_writer.contents();
        done(!written.rawTranscript.isEmpty() || !written.formattedNotes.isEmpty() ||
             !written.userNotes.isEmpty());
    });
}

void SessionNote::closeMeeting() {
    resumedNoteId = std::nullopt;
    activeMeetingNoteId = std::nullopt;
}
