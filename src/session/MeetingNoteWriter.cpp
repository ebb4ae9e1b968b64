#include "MeetingNoteWriter.h"

#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/IsoDate.h"
#include "store/Note.h"
#include "store/StoreRefusal.h"

#include <QDir>
#include <QPointer>

namespace {

const QString saveFailureMessage = QStringLiteral("Failed to save the meeting. Your notes are still loaded; "
                                                  "try again after resolving the database issue.");

// A damaged file takes no write until it is moved aside and the program
// restarted, and the restart drops what only the window holds: the meeting's
// notes and words are copied out first.
const QString beforeRestart = QStringLiteral("before you move the database aside and restart BrindleQuorum.");

bool isNoteNotFound(const std::optional<Error>& error) {
    return error && *error == DatabaseManager::noteNotFoundError();
}

Note noteOf(const QUuid& id, const MeetingNoteWriter::Contents& contents, const QString& title,
            const QString& recordingPath) {
    Note note;
    note.id = id;
    note.title = title;
    note.rawTranscript = contents.rawTranscript;
    note.formattedNotes = contents.formattedNotes;
    note.userNotes = contents.userNotes;
    note.structuredTranscript = contents.structuredTranscript;
    note.totalMeetingTime = contents.totalMeetingTime;
    note.recordingPath = recordingPath;
    return note;
}

// Sets the columns the session owns in `stored` from `now`; the others (the
// chat's conversation, its creation time, anything another writer keeps)
// stay as the row holds them. A folder is written only once one is known.
void writeOwnedColumns(Note& stored, const Note& now) {
    stored.title = now.title;
    stored.rawTranscript = now.rawTranscript;
    stored.structuredTranscript = now.structuredTranscript;
    stored.userNotes = now.userNotes;
    stored.formattedNotes = now.formattedNotes;
    stored.totalMeetingTime = now.totalMeetingTime;
    stored.updatedAt = now.updatedAt;
    if (!now.recordingPath.isEmpty())
        stored.recordingPath = now.recordingPath;
}

QString titleOrUntitled(const QString& title) {
    return title.isEmpty() ? untitledMeetingTitle : title;
}

} // namespace

MeetingNoteWriter::MeetingNoteWriter(Services services, std::function<Contents()> contents)
    : m_services(services), m_contents(std::move(contents)) {}

Note MeetingNoteWriter::titledNote(const QUuid& id, const QString& recordingPath) const {
    const Contents contents = m_contents();
    return noteOf(id, contents, titleOrUntitled(contents.title), recordingPath);
}

Note MeetingNoteWriter::freshNote(const QUuid& id) const {
    const auto folder = m_contents().recordingFolder;
    return titledNote(id, folder ? *folder
                                 : QDir::current().absoluteFilePath(QStringLiteral("OngoingRecording_Error")));
}

void MeetingNoteWriter::insert(const Note& note, bool reload, std::function<void(bool)> inserted) {
    m_services.notifier.saveNote(note, reload,
                                  [context = QPointer<QObject>(&m_context), inserted](const Result<void>& saved) {
                                      if (context)
                                          inserted(saved.ok());
                                  });
}

void MeetingNoteWriter::insertStarting(const QUuid& id, std::function<void(bool)> inserted) {
    m_missingRow.reset();
    m_restoredRow.reset();
    m_storedCheckpoint.reset();
    // The recording folder is not made yet; the first checkpoint stores it.
    insert(titledNote(id, QString()), false, [this, id, inserted](bool ok) {
        if (!ok)
            m_missingRow = MissingRow{id};
        inserted(ok);
    });
}

void MeetingNoteWriter::rowInserted(const QUuid& id, bool inserted) {
    if (!m_missingRow || m_missingRow->id != id)
        return;
    m_missingRow->insertQueued = false;
    if (inserted) {
        m_missingRow.reset();
        m_restoredRow = id;
    }
}

bool MeetingNoteWriter::takeRestored(const QUuid& id) {
    if (m_restoredRow != id)
        return false;
    m_restoredRow.reset();
    return true;
}

void MeetingNoteWriter::create(std::function<void(std::optional<QUuid>)> created) {
    const QUuid id = QUuid::createUuid();
    insert(freshNote(id), true, [id, created](bool inserted) {
        created(inserted ? std::optional(id) : std::nullopt);
    });
}

void MeetingNoteWriter::checkpoint(const QUuid& id, const QString& liveFolder, double recordedSeconds,
                                   std::function<void(bool)> written) {
    const auto reported = m_contents().recordingFolder;
    Note now = titledNote(id, !liveFolder.isEmpty() ? liveFolder : reported.value_or(QString()));
    now.totalMeetingTime = recordedSeconds;
    now.updatedAt = IsoDate::now();
    const auto stored = [this, id, recordedSeconds, written](bool ok) {
        if (ok)
            m_storedCheckpoint = StoredCheckpoint{id, recordedSeconds};
        written(ok);
    };
    if (m_missingRow && m_missingRow->id == id && !m_missingRow->insertQueued) {
        m_missingRow->insertQueued = true;
        return insert(now, false, [this, id, stored](bool inserted) {
            rowInserted(id, inserted);
            stored(inserted);
        });
    }
    m_services.notifier.changeNote(
        id, [now](Note& row) { writeOwnedColumns(row, now); },
        [this, context = QPointer<QObject>(&m_context), stored](const Result<void>& changed) {
            if (!context)
                return;
            keepFailure(changed);
            stored(bool(changed));
        },
        true);
}

void MeetingNoteWriter::save(const QUuid& id, std::function<void(Saved)> saved) {
    // Once saved, the meeting is stored whole: its checkpoints are no longer news.
    const auto done = [this, id, saved](Saved outcome) {
        if (outcome != Saved::failed && m_storedCheckpoint && m_storedCheckpoint->id == id)
            m_storedCheckpoint.reset();
        saved(outcome);
    };
    // On the store's queue, which the store drains before it goes: the check
    // never outlives the store, and its answer is dropped once this writer is gone.
    m_services.databaseManager.checkBeforeSave(&m_context, [this, id, done](Result<QString> integrity) {
        if (!integrity || integrity.value().toLower() != QLatin1String("ok"))
            return done(Saved::failed);
        update(id, done);
    });
}

void MeetingNoteWriter::update(const QUuid& id, std::function<void(Saved)> done) {
    // Only the session's columns, applied to the row as the file holds it when
    // the write's turn comes: what the chat or another writer changed meanwhile
    // stays. A row that cannot be read is not written.
    const Contents contents = m_contents();
    // The meeting's own title as it is: only a new row is given one.
    Note now = noteOf(id, contents, contents.title, contents.recordingFolder.value_or(QString()));
    now.updatedAt = IsoDate::now();
    m_services.notifier.changeNote(
        id, [now](Note& stored) { writeOwnedColumns(stored, now); },
        [this, context = QPointer<QObject>(&m_context), id, done](const Result<void>& changed) {
            if (!context)
                return;
            keepFailure(changed);
            if (changed)
                return done(takeRestored(id) ? Saved::writtenAgain : Saved::updated);
            if (!isNoteNotFound(changed.error()))
                return done(Saved::failed);
            insert(freshNote(id), true, [this, id, done](bool inserted) {
                if (!inserted)
                    return done(Saved::failed);
                // Written whole: later checkpoints of it, after a resume, update it.
                if (m_missingRow && m_missingRow->id == id)
                    m_missingRow.reset();
                takeRestored(id);
                done(Saved::writtenAgain);
            });
        },
        true);
}

std::optional<QString> MeetingNoteWriter::refusalWarning() const {
    const auto& error = m_services.notifier.error();
    const auto refusal = StoreRefusal::of(error);
    if (!refusal)
        return std::nullopt;
    if (StoreRefusal::meansDamage(error))
        return QStringLiteral("This meeting can't be saved: %1. It goes on recording; let it end, then copy your "
                              "notes and its transcript %2")
            .arg(refusal->cause, beforeRestart);
    return QStringLiteral("This meeting can't be saved: %1. It is recorded, but to keep it %2 before it ends.")
        .arg(refusal->cause, refusal->remedy);
}

void MeetingNoteWriter::keepFailure(const Result<void>& written) {
    if (!written && !isNoteNotFound(written.error()))
        m_failure = written.error();
    else if (written)
        m_failure.reset();
}

QString MeetingNoteWriter::saveFailureText() const {
    const auto error = m_failure ? m_failure : m_services.notifier.error();
    const auto refusal = StoreRefusal::of(error);
    if (!refusal)
        return saveFailureMessage;
    if (StoreRefusal::meansDamage(error))
        return QStringLiteral("Failed to save the meeting: %1. Your notes are still loaded; copy them and the "
                              "transcript %2")
            .arg(refusal->cause, beforeRestart);
    return QStringLiteral("Failed to save the meeting: %1. Your notes are still loaded; %2, then try again.")
        .arg(refusal->cause, refusal->remedy);
}

std::optional<double> MeetingNoteWriter::storedSeconds(const QUuid& id) const {
    if (!m_storedCheckpoint || m_storedCheckpoint->id != id)
        return std::nullopt;
    return m_storedCheckpoint->seconds;
}
