#pragma once

#include "platform/SingleShotTimer.h"
#include "platform/Subscription.h"
#include "store/Note.h"

#include <QObject>
#include <QString>

#include <chrono>

class DatabaseNotifier;
class MeetingsViewModel;
class RecordingViewModel;

// The meeting screen's hold on its note: the stored copy, the edited title,
// notes and AI notes, and the rules that save them. While the note is the
// meeting the session carries, the edits live in the session and the session
// saves them; otherwise notes are saved one second after the last change, the
// title when its editing is committed, and anything unsaved when the screen is
// left.
//
// Every write is queued with the notifier, the store's one writer, and the
// screen goes on at once; leaving (also at quit) and resuming wait for the
// queued writes, so what was typed is in the file when they return. A failed
// write is published as the notifier's error, except "Note not found" for a
// note deleted meanwhile. Main thread only.
class MeetingNoteModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds saveDelay{1000};

    MeetingNoteModel(const Note& meeting, MeetingsViewModel& viewModel, RecordingViewModel& session,
                     DatabaseNotifier& notifier, const SingleShotTimer::Factory& timers = SingleShotTimer::system(),
                     QObject* parent = nullptr);

    const Note& meeting() const { return m_meeting; }
    // The note the session carries is this one.
    bool isActiveMeeting() const;
    // Active, and starting, recording (also paused), finishing or generating notes.
    bool isActiveMeetingBusy() const;
    bool isActiveMeetingIdle() const;
    // The note as last stored, texts and all: the note the screen was opened
    // with until the list publishes a newer copy with its texts. A listed copy
    // without them (Note::textsLoaded) has them read (DatabaseNotifier::loadTexts);
    // a screen opened with such a copy shows and writes no notes until then.
    Note currentNote() const;

    // The session's values while the note is the active meeting, the screen's otherwise.
    QString editedTitle() const;
    QString editedNotes() const;
    QString editedAINotes() const;
    // Into the screen's field and, while the note is the active meeting, the session's.
    void setEditedTitle(const QString& title);
    void setEditedNotes(const QString& notes);
    void setEditedAINotes(const QString& notes);

    // Saves one second after the last call; nothing while the active meeting is busy.
    void scheduleSave();
    void cancelPendingSave();
    bool hasPendingSave() const { return m_debounceSaveTask->isActive(); }
    void saveChanges();
    // Saves the title alone (the session saves it while the note is the active meeting).
    void commitTitleEdit();
    // Takes the stored title, notes and AI notes, each only where it still holds
    // the value last loaded or saved, so unsaved typing is never replaced.
    void syncFromStoredNote();
    // The leaving step: drops the pending save and saves what differs from the stored note.
    void leave();
    // The note to resume: the stored note with the edited values, which are
    // written first when they differ from the stored ones.
    Note noteForResume();

private:
    struct Fields {
        QString title;
        QString userNotes;
        QString formattedNotes;
    };
    static Fields fieldsOf(const Note& note) { return {note.title, note.userNotes, note.formattedNotes}; }
    // While the note is the active meeting its saving is the session's: an
    // idle session is asked to save. True when the session has it.
    bool leftToTheSession();
    // The stored note with the edited title, notes and AI notes.
    Note withEditedFields() const;
    bool differsFromStored() const;
    // Writes the stored note with the edited fields when any differs.
    void writeEditedFields();
    // Writes the note's title (and unless `titleOnly`, or the stored notes
    // are not read yet, its notes and AI notes) and updated time into the
    // row, keeping its other columns.
    void writeNote(const Note& note, bool titleOnly);
    void takeListed(const QList<Note>& meetings);

    const Note m_meeting;
    MeetingsViewModel& m_viewModel;
    RecordingViewModel& m_session;
    DatabaseNotifier& m_notifier;
    Note m_stored;
    // The updated time of the listed copy whose texts were last asked for.
    QDateTime m_textsAskedFor;
    // The screen's own values (meetingTitle, markdownText, aiMarkdownText).
    Fields m_edited;
    // Per field, the value last taken from or written to the store.
    Fields m_snapshot;
    SingleShotTimer* m_debounceSaveTask;
    // Last: it reaches the members above.
    Subscription m_listed;
};
