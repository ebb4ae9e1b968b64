/*
 * Fills a temporary Note with the live session's title, transcripts, notes and duration.
 */
#include "UnwrittenMeeting.h"

#include "session/RecordingViewModel.h"

std::optional<Note> UnwrittenMeeting::of(const RecordingViewModel& session, const QUuid& id) {
    // Both ids must match, and the session must not have created its note yet; otherwise there is
    // nothing to stand in for.
    if (session.activeMeetingNoteId() != id || session.currentSessionNoteId() != id ||
        session.hasCreatedNoteForCurrentSession())
        return std::nullopt;
    Note note;
    note.id = id;
    note.title = session.meetingTitle().isEmpty() ? untitledMeetingTitle : session.meetingTitle();
    note.rawTranscript = session.finalTranscript();
    note.formattedNotes = session.aiSummary();
    note.userNotes = session.userNotes();
    note.structuredTranscript = session.structuredFinalTranscript();
    note.totalMeetingTime = session.meetingDuration();
    return note;
}
