/*
 * Keeps three versions of the note's texts: m_stored as the list last delivered it, m_edited as
 * the screen shows it, and m_snapshot as last exchanged with the store. Comparing edits with the
 * snapshot tells unsaved typing from text that may be replaced; comparing them with m_stored tells
 * whether leaving or resuming has to write. Edits arrive through the setters, scheduleSave delays
 * saveChanges, and the screen's own writes all end in writeNote, which queues them with the
 * notifier. While the session carries the note, the getters read from it and the delayed and title
 * saves are handed to it.
 */
#include "MeetingNoteModel.h"

#include "session/RecordingViewModel.h"
#include "store/DatabaseNotifier.h"
#include "store/MeetingsViewModel.h"

#include <QPointer>

#include <algorithm>

MeetingNoteModel::MeetingNoteModel(const Note& meeting, MeetingsViewModel& viewModel,
                                   RecordingViewModel& session, DatabaseNotifier& notifier,
                                   const SingleShotTimer::Factory& timers, QObject* parent)
    : QObject(parent), m_meeting(meeting), m_viewModel(viewModel), m_session(session), m_notifier(notifier),
      m_stored(meeting), m_edited(fieldsOf(meeting)), m_snapshot(fieldsOf(meeting)),
      m_debounceSaveTask(timers(this)) {
    m_listed = m_viewModel.meetings.subscribe([this](const QList<Note>& meetings) { takeListed(meetings); });
    connect(m_debounceSaveTask, &SingleShotTimer::timeout, this, &MeetingNoteModel::saveChanges);
}

bool MeetingNoteModel::isActiveMeeting() const {
    return m_session.activeMeetingNoteId() == m_meeting.id;
}

bool MeetingNoteModel::isActiveMeetingBusy() const {
    return isActiveMeeting() && (m_session.isStartingMeeting() || m_session.isRecording() ||
                                 m_session.isWaitingForTranscription() || m_session.isGeneratingAISummary());
}

bool MeetingNoteModel::isActiveMeetingIdle() const {
    return isActiveMeeting() && !isActiveMeetingBusy();
}

Note MeetingNoteModel::currentNote() const {
    return m_stored;
}

void MeetingNoteModel::takeListed(const QList<Note>& meetings) {
    const auto listed = std::find(meetings.begin(), meetings.end(), m_meeting);
    if (listed == meetings.end())
        return;
    if (listed->textsLoaded) {
        const bool hadTexts = m_stored.textsLoaded;
        // Each listed copy with texts replaces m_stored, but the edits are synced here only the
        // first time texts arrive, which is why hadTexts is read before the assignment. After that
        // they change when syncFromStoredNote is called.
        m_stored = *listed;
        if (!hadTexts)
            syncFromStoredNote();
        return;
    }
    // A list read afresh carries no texts: the screen keeps its copy unless it
    // has none or the row has changed since, and then reads them.
    const bool stale = !m_stored.textsLoaded || listed->updatedAt != m_stored.updatedAt;
    // Asks once for each version of the row. With a stored time of 9:00 and a listed one of 10:00,
    // the first list asks and a second list with 10:00 does not; a change at 10:05 asks again.
    if (stale && listed->updatedAt != m_textsAskedFor) {
        m_textsAskedFor = listed->updatedAt;
        m_notifier.loadTexts(m_meeting.id);
    }
}

QString MeetingNoteModel::editedTitle() const {
    return isActiveMeeting() ? m_session.meetingTitle() : m_edited.title;
}

QString MeetingNoteModel::editedNotes() const {
    return isActiveMeeting() ? m_session.userNotes() : m_edited.userNotes;
}

QString MeetingNoteModel::editedAINotes() const {
    return isActiveMeeting() ? m_session.aiSummary() : m_edited.formattedNotes;
}

void MeetingNoteModel::setEditedTitle(const QString& title) {
    // The screen's copy is kept even while the session holds the text, so the getters still return
    // what was typed here once the session moves to another note. The session is assigned only a
    // value that differs from its own.
    m_edited.title = title;
    if (isActiveMeeting() && m_session.meetingTitle() != title)
        m_session.meetingTitle = title;
}

void MeetingNoteModel::setEditedNotes(const QString& notes) {
    m_edited.userNotes = notes;
    if (isActiveMeeting() && m_session.userNotes() != notes)
        m_session.userNotes = notes;
}

void MeetingNoteModel::setEditedAINotes(const QString& notes) {
    m_edited.formattedNotes = notes;
    if (isActiveMeeting() && m_session.aiSummary() != notes)
        m_session.aiSummary = notes;
}

void MeetingNoteModel::scheduleSave() {
    // The stop comes before the busy check, so a save scheduled just before the meeting became
    // busy does not fire during it. Otherwise each call restarts the delay: changes at 0 and 600
    // ms give one save at 1600 ms.
    cancelPendingSave();
    if (isActiveMeetingBusy())
        return;
    m_debounceSaveTask->start(saveDelay);
}

void MeetingNoteModel::cancelPendingSave() {
    m_debounceSaveTask->stop();
}

bool MeetingNoteModel::leftToTheSession() {
    // A busy session is not asked to save, yet the result is still true, so the callers write
    // nothing themselves.
    if (isActiveMeetingIdle())
        m_session.saveIfIdle();
    return isActiveMeeting();
}

void MeetingNoteModel::saveChanges() {
    if (leftToTheSession())
        return;
    Note note = withEditedFields();
    note.updatedAt = IsoDate::now();
    writeNote(note, false);
}

void MeetingNoteModel::commitTitleEdit() {
    if (leftToTheSession())
        return;
    // Starts from the stored note rather than withEditedFields: unsaved notes are not part of a
    // title commit and stay unsaved, with their snapshot unchanged.
    Note note = currentNote();
    note.title = m_edited.title;
    note.updatedAt = IsoDate::now();
    writeNote(note, true);
}

void MeetingNoteModel::syncFromStoredNote() {
    if (isActiveMeeting())
        return;
    const Fields stored = fieldsOf(currentNote());
    // With snapshot "A" and stored "B", an edited "A" becomes "B", while an edited "A2" stays. The
    // snapshot becomes "B" either way, so "A2" still counts as unsaved at the next sync.
    auto take = [](QString& edited, QString& snapshot, const QString& storedValue) {
        if (edited == snapshot)
            edited = storedValue;
        snapshot = storedValue;
    };
    take(m_edited.title, m_snapshot.title, stored.title);
    take(m_edited.userNotes, m_snapshot.userNotes, stored.userNotes);
    take(m_edited.formattedNotes, m_snapshot.formattedNotes, stored.formattedNotes);
}

bool MeetingNoteModel::differsFromStored() const {
    // The comparison is with m_stored, which changes only when a list arrives with texts. A write
    // that was just queued therefore still counts as a difference until then.
    const Note stored = currentNote();
    return editedTitle() != stored.title || editedNotes() != stored.userNotes ||
           editedAINotes() != stored.formattedNotes;
}

void MeetingNoteModel::leave() {
    cancelPendingSave();
    if (isActiveMeetingIdle()) {
        // The session's own save finishes later; the edits are in the store
        // before this returns, in case the application is ending.
        writeEditedFields();
        // The note is still the active one, so this only asks the session to save. The wait comes
        // last to cover the write queued above.
        saveChanges();
        m_notifier.waitForPendingWrites();
        return;
    }
    // What the session saved last (AI notes, a title) may not have reached the
    // edits yet when the application ends: only the user's own edits are written.
    syncFromStoredNote();
    // For a busy active meeting the sync above does nothing and saveChanges returns without
    // writing; its texts remain the session's to save.
    if (differsFromStored())
        saveChanges();
    m_notifier.waitForPendingWrites();
}

Note MeetingNoteModel::noteForResume() {
    cancelPendingSave();
    writeEditedFields();
    m_notifier.waitForPendingWrites();
    // Built from memory, not read back from the store, so the resumed note has the edited texts
    // even if the write failed.
    return withEditedFields();
}

Note MeetingNoteModel::withEditedFields() const {
    Note note = currentNote();
    note.title = editedTitle();
    note.userNotes = editedNotes();
    note.formattedNotes = editedAINotes();
    return note;
}

void MeetingNoteModel::writeEditedFields() {
    if (!differsFromStored())
        return;
    Note note = withEditedFields();
    note.updatedAt = IsoDate::now();
    writeNote(note, false);
}

void MeetingNoteModel::writeNote(const Note& note, bool titleOnly) {
    // The completion may run after the screen and this model are gone; the guarded pointer turns
    // null then and the callback stops.
    const QPointer<MeetingNoteModel> self(this);
    // Notes shown before the stored ones were read are not the note's notes.
    const bool withNotes = !titleOnly && m_stored.textsLoaded;
    // Only what the screen edits: the transcript, conversation and the rest
    // stay as the row holds them when the write's turn comes.
    const auto change = [note, withNotes](Note& stored) {
        stored.title = note.title;
        if (withNotes) {
            stored.userNotes = note.userNotes;
            stored.formattedNotes = note.formattedNotes;
        }
        stored.updatedAt = note.updatedAt;
    };
    m_notifier.changeNote(note.id, change, [self, note, withNotes](const Result<void>& written) {
        // A failure is the notifier's to show; the snapshot keeps what the store holds.
        if (!self || !written)
            return;
        // Takes the values that were written, not the current edits. If "Pla" was written while
        // the user went on to "Plan", the snapshot is "Pla" and "Plan" still counts as unsaved.
        self->m_snapshot.title = note.title;
        if (withNotes) {
            self->m_snapshot.userNotes = note.userNotes;
            self->m_snapshot.formattedNotes = note.formattedNotes;
        }
        self->m_viewModel.normalizeSelection();
    });
}
