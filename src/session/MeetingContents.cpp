/*
 * Holds what a meeting's screen edits and shows, set to defaults by clear() or filled from a
 * stored note by restore(). The values go out as copies for the save and the prompt, while the
 * notes report writes a generated summary and title back into the same fields.
 */
#include "MeetingContents.h"

#include "store/Note.h"

MeetingContents::MeetingContents() : meetingTitle(*this, untitledMeetingTitle) {}

void MeetingContents::clear() {
    meetingTitle = untitledMeetingTitle;
    userNotes = QString();
    aiSummary = QString();
    meetingDuration = 0.0;
    meetingPromptOverride = std::nullopt;
    currentRecordingURL.reset();
}

void MeetingContents::restore(const Note& note) {
    meetingTitle = note.title;
    userNotes = note.userNotes;
    aiSummary = note.formattedNotes;
    meetingDuration = note.totalMeetingTime;
    // The folder reported by an earlier meeting's recording is not this note's.
    currentRecordingURL.reset();
}

MeetingNoteWriter::Contents MeetingContents::noteContents(const QString& rawTranscript,
                                                          const QString& structuredTranscript) const {
    // Matched by position, and several are strings, so a swapped pair would still compile.
    return {meetingTitle(),
            rawTranscript,
            structuredTranscript,
            aiSummary(),
            userNotes(),
            meetingDuration(),
            currentRecordingURL ? std::optional(currentRecordingURL->toLocalFile()) : std::nullopt};
}

NotesPrompt::Fields MeetingContents::promptFields(const QString& transcript, const QDateTime& start) const {
    return {transcript, userNotes(), meetingTitle(), meetingDuration(), start};
}

MeetingNotesGenerator::Report MeetingContents::notesReport() {
    // These callbacks hold this object, so it has to outlive them. The title is read when asked,
    // so one typed meanwhile counts.
    return {[this](const QString& notes) { aiSummary = notes; },
            [this] { return MeetingNotesGenerator::isUntitled(meetingTitle()); },
            [this](const QString& title) { meetingTitle = title; }};
}
