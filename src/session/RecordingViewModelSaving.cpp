// Saving the session into its note and resuming a saved meeting.

#include "RecordingViewModel.h"

#include "audio/RecordingService.h"
#include "platform/CommandNames.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadPool.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/IsoDate.h"
#include "store/Note.h"
#include "transcription/RecordingManager.h"

#include <QDir>

namespace {

// The fallback for errors that storeRefusal() does not recognise.
const QString saveFailureMessage = QStringLiteral("Failed to save the meeting. Your notes are still loaded; "
                                                  "try again after resolving the database issue.");

// SQLite's primary result codes for a store that cannot take a write.
constexpr int sqliteReadOnly = 8;
constexpr int sqliteCorrupt = 11;
constexpr int sqliteFull = 13;
constexpr int sqliteNotADatabase = 26;

// Why the store refuses writes and what the user can do, for the causes the
// user can mend; none for others.
struct Refusal {
    // Both are lower-case fragments without a full stop, because the messages below set them
    // inside a sentence.
    QString cause;
    QString remedy;
};

// The domain is checked before the code, since a number means something only within its domain: 13
// from another domain says nothing about a full disk.
std::optional<Refusal> storeRefusal(const std::optional<Error>& error) {
    if (!error || error->domain != QLatin1String("SQLiteManager"))
        return std::nullopt;
    switch (error->code) {
    case sqliteFull:
        return Refusal{QStringLiteral("the disk is full"), QStringLiteral("free some disk space")};
    case sqliteReadOnly:
        return Refusal{QStringLiteral("the notes database is read-only"),
                       QStringLiteral("make the file and its folder writable")};
    case sqliteCorrupt:
    case sqliteNotADatabase:
        return Refusal{QStringLiteral("the notes database is damaged"),
                       QStringLiteral("move it aside and restart BrindleQuorum")};
    default:
        return std::nullopt;
    }
}

// For code 13 the text reads "Failed to save the meeting: the disk is full. Your notes are still
// loaded; free some disk space, then try again."
QString saveFailureText(const std::optional<Error>& error) {
    const auto refusal = storeRefusal(error);
    if (!refusal)
        return saveFailureMessage;
    return QStringLiteral("Failed to save the meeting: %1. Your notes are still loaded; %2, then try again.")
        .arg(refusal->cause, refusal->remedy);
}

bool isNoteNotFound(const std::optional<Error>& error) {
    return error && *error == DatabaseManager::noteNotFoundError();
}

// Gives an empty string for a URL that is not a local file.
QString pathOf(const QUrl& url) {
    return url.toLocalFile();
}

} // namespace

// Copies what the session holds and leaves the other fields, aiConversation among them, at their
// defaults. Code that writes the result over an existing row has to carry those over itself, as
// updateExistingNote() does.
Note RecordingViewModel::noteFromSession(const QUuid& id, const QString& title,
                                         const QString& recordingPath) const {
    Note note;
    note.id = id;
    note.title = title;
    note.rawTranscript = finalTranscript();
    note.formattedNotes = aiSummary();
    note.userNotes = userNotes();
    note.structuredTranscript = structuredFinalTranscript();
    note.totalMeetingTime = meetingDuration();
    note.recordingPath = recordingPath;
    return note;
}

// Reads the error the notifier holds at this moment and stays silent when there is none or when
// the user could not mend its cause.
void RecordingViewModel::warnIfStoreRefusesMeeting() {
    if (const auto refusal = storeRefusal(m_services.notifier->error()))
        userFeedbackMessage = QStringLiteral("This meeting can't be saved: %1. It is recorded, but to keep it %2 "
                                             "before it ends.")
                                  .arg(refusal->cause, refusal->remedy);
}

QString RecordingViewModel::newNoteTitle() const {
    return meetingTitle().isEmpty() ? QStringLiteral("Untitled Meeting") : meetingTitle();
}

// Without a reported recording folder this forms a placeholder path under the current directory;
// nothing is created on disk.
QString RecordingViewModel::newNoteRecordingPath() const {
    return pathOf(currentRecordingURL.value_or(
        QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("OngoingRecording_Error")))));
}

// The callback runs whatever the store answers, and at once when no meeting is active, so a caller
// waiting for its turn is not held up by a refused write.
void RecordingViewModel::writeCheckpoint(std::function<void()> written) {
    const auto id = activeMeetingNoteId();
    if (!id)
        return written();
    const auto* service = m_services.recordingManager->recordingService();
    // The recording service's own folder comes first, then the last one reported to the session.
    // If neither exists the path is empty, and the change below then leaves the stored path alone.
    const QString folder = service && !service->recordingFolderURL().isEmpty()
                               ? pathOf(service->recordingFolderURL())
                               : (currentRecordingURL ? pathOf(*currentRecordingURL) : QString());
    // Only what the session holds while it records. The typed title and notes
    // are the session's own copies: while the note is the active meeting the
    // meeting screen puts every edit here and leaves the row to the session,
    // so these are never older than what was typed. The chat's conversation,
    // written apart, keeps what the row holds when this write's turn comes.
    Note now = noteFromSession(*id, newNoteTitle(), folder);
    // Replaces the meetingDuration that noteFromSession() filled in with the time elapsed so far.
    now.totalMeetingTime = elapsedSeconds();
    now.updatedAt = IsoDate::now();
    m_services.notifier->changeNote(
        *id,
        [now](Note& stored) {
            // The row is changed field by field, so whatever is not named here keeps its stored
            // value. A new field of the session must be added here to reach the checkpoints.
            stored.title = now.title;
            stored.rawTranscript = now.rawTranscript;
            stored.structuredTranscript = now.structuredTranscript;
            stored.userNotes = now.userNotes;
            stored.formattedNotes = now.formattedNotes;
            stored.totalMeetingTime = now.totalMeetingTime;
            stored.updatedAt = now.updatedAt;
            if (!now.recordingPath.isEmpty())
                stored.recordingPath = now.recordingPath;
        },
        guarded(std::function<void(const Result<void>&)>([written](const Result<void>&) { written(); })));
}

// Stops a running recording first, then writes to the note the session belongs to, or creates one
// if it has none.
void RecordingViewModel::saveMeeting(bool isResuming, Completion<bool> completion) {
    auto save = [this, isResuming, completion] {
        // A resumed note takes precedence over the session's own. The choice is made when the save
        // runs, not when it is asked for, so it sees ids set while the recording was stopping.
        const auto target = isResuming && resumedNoteId() ? resumedNoteId() : currentSessionNoteId();
        if (target)
            return updateExistingNote(*target, completion);
        const auto id = createNote(QUrl::fromLocalFile(newNoteRecordingPath()), finalTranscript(),
                                   aiSummary(), userNotes());
        if (!id)
            return completion(false);
        m_services.notificationCenter->post(CommandNames::NoteCreated, {{QStringLiteral("noteId"), *id}});
        // The row exists and has been announced by now; the answer tells whether it holds any
        // text.
        completion(!finalTranscript().isEmpty() || !aiSummary().isEmpty() || !userNotes().isEmpty());
    };
    // The save reads the session's texts when it runs, so it is handed to the stop as its
    // continuation instead of being run beside it.
    if (isRecording())
        stopRecording(save);
    else
        save();
}

// Works in four steps: an integrity check on a pool thread, a read of the stored note back on the
// main thread, the update, and an insert if the row turns out to be gone. A failure at any step
// answers false.
void RecordingViewModel::updateExistingNote(const QUuid& id, Completion<bool> completion) {
    auto* databaseManager = m_services.databaseManager;
    // Made here and only read on the main thread.
    const QPointer<QObject> context(m_context.get());
    auto checked = [this, id, completion](const QString& integrity) {
        // Any report other than "ok", in whatever letter case, ends the save before the note is
        // read or written.
        if (integrity.toLower() != QLatin1String("ok"))
            return completion(false);
        // The stored note keeps its conversation, and its recording folder when
        // this recording reported none. A note that cannot be read is not
        // written: the update would erase its conversation.
        m_services.databaseManager->getNote(
            id, m_context.get(), [this, id, completion](Result<std::optional<Note>> stored) {
                if (!stored)
                    return completion(false);
                const std::optional<Note>& previous = stored.value();
                const QString path = currentRecordingURL ? pathOf(*currentRecordingURL)
                                                         : (previous ? previous->recordingPath : QString());
                Note note = noteFromSession(id, meetingTitle(), path);
                if (previous)
                    note.aiConversation = previous->aiConversation;
                m_services.notifier->updateNote(
                    note, guarded(std::function<void(const Result<void>&)>([this, id, completion](
                                                                                const Result<void>& updated) {
                        if (updated)
                            return completion(true);
                        // Only a missing row is inserted again; after any other error the insert
                        // is not tried.
                        completion(isNoteNotFound(updated.error()) && reinsertSessionNote(id));
                    })));
            });
    };
    // The pool thread uses the database manager alone. The step that uses this object is posted
    // back and runs only if the context still exists, since the view model may go away during the
    // check.
    ThreadPool::runUtility([databaseManager, context, checked] {
        const QString integrity = databaseManager->checkIntegrity();
        MainThread::post([context, checked, integrity] {
            if (context)
                checked(integrity);
        });
    });
}

// Puts the row back under its old id, so whatever refers to the note by id still finds it, and
// announces it as created. The caller is blocked until the store has answered.
bool RecordingViewModel::reinsertSessionNote(const QUuid& id) {
    if (!m_services.notifier->saveNoteAndWait(noteFromSession(id, newNoteTitle(), newNoteRecordingPath()), true))
        return false;
    hasCreatedNoteForCurrentSession = true;
    m_services.notificationCenter->post(CommandNames::NoteCreated, {{QStringLiteral("noteId"), id}});
    return true;
}

// The passed texts replace those noteFromSession() took from the session; title and duration still
// come from the session. The session's id and flag are set only once the row is in, so a refusal
// leaves them untouched and gives no value.
std::optional<QUuid> RecordingViewModel::createNote(const QUrl& recordingURL, const QString& rawTranscript,
                                                    const QString& formattedNotes,
                                                    const QString& userNotesText) {
    const QUuid id = QUuid::createUuid();
    Note note = noteFromSession(id, newNoteTitle(), pathOf(recordingURL));
    note.rawTranscript = rawTranscript;
    note.formattedNotes = formattedNotes;
    note.userNotes = userNotesText;
    if (!m_services.notifier->saveNoteAndWait(note, true))
        return std::nullopt;
    hasCreatedNoteForCurrentSession = true;
    currentSessionNoteId = id;
    return id;
}

// Success closes the meeting. Failure keeps its id and the resume state, so that saveIfIdle() can
// try the same save again, and tells the user why. The pause ends either way.
void RecordingViewModel::finishSave(bool ok, Completion<bool> completion) {
    if (ok) {
        isResumingMeeting = false;
        resumedNoteId = std::nullopt;
        activeMeetingNoteId = std::nullopt;
    } else {
        userFeedbackMessage = saveFailureText(m_services.notifier->error());
    }
    isPaused = false;
    if (completion)
        completion(ok);
}

// Refuses with false while recording or without an active meeting; no message is shown in that
// case.
void RecordingViewModel::saveIfIdle(Completion<bool> completion) {
    if (!activeMeetingNoteId() || isRecording()) {
        if (completion)
            completion(false);
        return;
    }
    saveMeeting(isResumingMeeting(), [this, completion](bool ok) { finishSave(ok, completion); });
}

// Answers with the note's id once recording has started, or with no value. Loads the full note if
// needed, fills the session from it and then starts the recording; the completion may be empty.
void RecordingViewModel::resumeMeeting(const Note& note, Completion<std::optional<QUuid>> completion) {
    const auto done = [completion](std::optional<QUuid> id) {
        if (completion)
            completion(id);
    };
    if (isRecording() || isStartingMeeting() || activeMeetingNoteId()) {
        // Resuming the meeting that is already active succeeds without starting anything, so the
        // caller can simply open it.
        if (activeMeetingNoteId() == note.id)
            return done(note.id);
        userFeedbackMessage = QStringLiteral("Another meeting is already active. Open it before "
                                             "resuming a different meeting.");
        return done(std::nullopt);
    }
    // A listed note has no texts: resumed without them, the meeting's next
    // save would replace its transcript and notes with empty ones.
    if (!note.textsLoaded) {
        // Calls this function again with the full note, which also repeats the check for an active
        // meeting, as one may have begun during the read. The note read must have textsLoaded set,
        // or it would be read over and over.
        m_services.databaseManager->getNote(
            note.id, m_context.get(), [this, completion](Result<std::optional<Note>> stored) {
                if (stored && stored.value())
                    return resumeMeeting(*stored.value(), completion);
                // A read that worked but found no row differs from one that failed: only the
                // latter is worth another try.
                userFeedbackMessage = stored ? QStringLiteral("This meeting is no longer in the notes database.")
                                             : QStringLiteral("The meeting could not be read from the notes "
                                                              "database, so it was not resumed. Try again.");
                if (completion)
                    completion(std::nullopt);
            });
        return;
    }
    // Set before the asynchronous start, so that a second resume arriving meanwhile is turned away
    // by the check above.
    isStartingMeeting = true;
    // Has to come before the recording starts, because it notes which of the manager's chunks
    // belong to earlier recordings.
    prepareResume(note);
    activeMeetingNoteId = note.id;
    startRecording([this, id = note.id, done](bool ok) {
        if (!ok) {
            resetSession();
            return done(std::nullopt);
        }
        isStartingMeeting = false;
        done(id);
    });
}

// Loads the saved note into the session, so that new results extend its transcript and the next
// save writes back everything it held.
void RecordingViewModel::prepareResume(const Note& note) {
    isNavigatingAway = false;
    isMicMuted = false;
    isResumingMeeting = true;
    resumedNoteId = note.id;
    meetingTitle = note.title;
    userNotes = note.userNotes;
    aiSummary = note.formattedNotes;
    finalTranscript = note.rawTranscript;
    structuredFinalTranscript = note.structuredTranscript;
    meetingDuration = note.totalMeetingTime;
    decodeStructuredTranscript(note.structuredTranscript);
    // Must follow the decoding, when the displayed list holds just the saved results.
    // sessionResults() later puts them ahead of the new ones.
    m_restoredResults = transcriptionMessages();
    // A note whose results cannot be read still keeps its text.
    m_restoredText = m_restoredResults.isEmpty() ? note.rawTranscript : QString();
    // If the manager's chunk index is 5 now, a late result for chunk 4 is left out of this
    // meeting, while one for chunk 5 is taken unless its id was already known.
    rememberEarlierResults();
    // The folder reported by an earlier meeting's recording is not this note's.
    currentRecordingURL.reset();
    // The note's row is already in the store, so none has to be made for this session.
    hasCreatedNoteForCurrentSession = true;
    m_services.notificationCenter->post(CommandNames::PreparingToResumeMeeting,
                                        {{QStringLiteral("noteId"), note.id}});
}

// Replaces the displayed results whether or not the text can be decoded; an unreadable one gives
// an empty list, on which prepareResume() falls back to the plain text.
void RecordingViewModel::decodeStructuredTranscript(const QString& text) {
    auto decoded = TranscriptionResult::decodeArray(text.toUtf8());
    // An unreadable transcript leaves nothing of an earlier meeting on screen.
    transcriptionMessages = decoded ? std::move(decoded).value() : QList<TranscriptionResult>();
}
