#pragma once

#include "MeetingNoteWriter.h"
#include "MeetingNotesGenerator.h"
#include "NotesPrompt.h"

#include "platform/ObservableObject.h"
#include "platform/Published.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

struct Note;

// What one meeting holds of its own beside the transcript: the title, the
// typed notes, the AI notes, the recorded length, the prompt chosen for this
// meeting and the folder its recording reported. A new meeting starts them
// afresh; a resumed one takes them from its note.
//
// Main thread only.
class MeetingContents : public ObservableObject {
public:
    // Untitled (untitledMeetingTitle) until given one.
    Published<QString> meetingTitle;
    Published<QString> userNotes{*this};
    Published<QString> aiSummary{*this};
    Published<double> meetingDuration{*this, 0.0};
    // The prompt this meeting's notes are written with, in place of the stored template.
    Published<std::optional<QString>> meetingPromptOverride{*this};
    // The folder the recording reported when it stopped.
    std::optional<QUrl> currentRecordingURL;

    MeetingContents();

    // A new meeting's: untitled, empty, no length, no folder.
    void clear();
    // A resumed note's title, texts and length. The folder stays unknown until
    // this meeting's own recording reports one.
    void restore(const Note& note);

    // The note's fields as the writer stores them, with the session's transcript.
    MeetingNoteWriter::Contents noteContents(const QString& rawTranscript, const QString& structuredTranscript) const;
    // The notes prompt's fields, with the role-tagged transcript and the meeting's start.
    NotesPrompt::Fields promptFields(const QString& transcript, const QDateTime& start) const;
    // Where generated notes, and a title for an untitled meeting, land.
    MeetingNotesGenerator::Report notesReport();
};
