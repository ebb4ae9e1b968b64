#include "SessionNote.h"

#include "MeetingNoteWriter.h"

SessionNote::SessionNote(MeetingNoteWriter& writer, std::function<void(const QUuid&)> created,
                         std::function<void(const QString&)> warn)
    : m_writer(writer), m_created(std::move(created)), m_warn(std::move(warn)) {}

void SessionNote::ensure(std::function<void(const QUuid&)> ready) {
    if (currentSessionNoteId())
        return ready(*currentSessionNoteId());
    const QUuid id = QUuid::createUuid();
    m_writer.insertStarting(id, [this, id, ready](bool inserted) {
        // A refused insert is published by the store and warned of here, once;
        // the checkpoints or the save write the note again.
        if (!inserted)
            if (const auto warning = m_writer.refusalWarning())
                m_warn(*warning);
        hasCreatedNoteForCurrentSession = true;
        currentSessionNoteId = id;
        ready(id);
    });
}

void SessionNote::save(bool resuming, std::function<void(bool)> done) {
    const auto target = resuming && resumedNoteId() ? resumedNoteId() : currentSessionNoteId();
    if (target) {
        return m_writer.save(*target, [this, id = *target, done](MeetingNoteWriter::Saved saved) {
            if (saved == MeetingNoteWriter::Saved::writtenAgain) {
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
