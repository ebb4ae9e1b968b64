#include "NoteRowWriter.h"

#include "IsoDate.h"
#include "Note.h"
#include "NoteRows.h"
#include "NotesSchema.h"
#include "SQLiteConnection.h"
#include "StoreError.h"

#include <sqlite3.h>

Error NoteRowWriter::textsNotLoadedError() {
    return Error{QStringLiteral("SQLiteManager"), SQLITE_MISUSE,
                 QStringLiteral("The meeting's transcript and notes were not read, so it was not saved. Open the "
                                "meeting and try again.")};
}

Result<void> NoteRowWriter::saveNote(const Note& note) {
    // Its texts are in a row already, or lost; either way empty ones must not be stored as the note's.
    if (!note.textsLoaded)
        return textsNotLoadedError();
    auto statement = m_db.prepare(NoteRows::insertNote);
    if (!statement.isValid())
        return StoreError::during(m_db, QStringLiteral("preparing save statement"));
    NoteRows::bindInsert(statement, note);
    if (statement.step() != SQLITE_DONE)
        return StoreError::during(m_db, QStringLiteral("saving note"));
    return {};
}

Result<void> NoteRowWriter::updateNote(const Note& note) {
    if (!m_db.execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION")))
        return StoreError::during(m_db, QStringLiteral("starting transaction"));
    std::optional<Error> failure;
    {
        // The update trigger keeps the search index in step within this statement.
        // A listed note carries no texts: only what the list changes (the
        // title) is written.
        auto statement = m_db.prepare(
            note.textsLoaded ? NoteRows::updateNote
                             : QStringLiteral("UPDATE notes SET title = ?, updated_at = ? WHERE id = ?;"));
        if (!statement.isValid()) {
            failure = StoreError::during(m_db, QStringLiteral("preparing main update statement"));
        } else {
            if (note.textsLoaded) {
                NoteRows::bindUpdate(statement, note);
            } else {
                statement.bind(1, note.title);
                statement.bind(2, IsoDate::format(note.updatedAt));
                statement.bind(3, NoteRows::idText(note.id));
            }
            if (statement.step() != SQLITE_DONE)
                failure = StoreError::during(m_db, QStringLiteral("updating note (main table)"));
        }
    }
    if (!failure && !m_db.execute(QStringLiteral("COMMIT")))
        failure = StoreError::during(m_db, QStringLiteral("committing transaction"));
    if (failure) {
        m_db.execute(QStringLiteral("ROLLBACK"));
        return *failure;
    }
    return {};
}

Result<void> NoteRowWriter::deleteNote(const QUuid& id) {
    auto statement = m_db.prepare(QStringLiteral("DELETE FROM notes WHERE id = ?;"));
    if (!statement.isValid())
        return StoreError::during(m_db, QStringLiteral("preparing delete statement"));
    statement.bind(1, NoteRows::idText(id));
    if (statement.step() != SQLITE_DONE)
        return StoreError::during(m_db, QStringLiteral("deleting note"));
    if (m_db.changes() == 0)
        return StoreError::during(m_db, QStringLiteral("note not found"));
    return {};
}

bool NoteRowWriter::repairShiftedColumns() {
    // The pass reads every row's path columns, which lie behind its texts'
    // pages: a whole read of the file. Rows are shifted only by earlier
    // versions, so the pass runs until it has once gone through the file.
    if (NotesSchema::hasRepairRun(m_db, NotesSchema::shiftedColumnsRepair))
        return false;
    auto rows = m_db.prepare(QStringLiteral("SELECT id, user_notes, recording_path FROM notes;"));
    if (!rows.isValid())
        return false;
    bool changed = false;
    int step = SQLITE_ROW;
    while ((step = rows.step()) == SQLITE_ROW)
        changed |= repairRow(rows.text(0), rows.isNull(1) ? QString() : rows.text(1),
                             rows.isNull(2) ? QString() : rows.text(2));
    // A pass cut short by a failed read runs again at the next start.
    if (step == SQLITE_DONE)
        NotesSchema::recordRepairRun(m_db, NotesSchema::shiftedColumnsRepair);
    return changed;
}

bool NoteRowWriter::repairRow(const QString& id, const QString& userNotes, const QString& recordingPath) {
    const bool userNotesHoldContainerPath =
        userNotes.contains(QLatin1String("/Users")) && userNotes.contains(QLatin1String("Containers"));
    const bool recordingPathHoldsTime = recordingPath.contains(QLatin1Char('T')) &&
                                        recordingPath.contains(QLatin1Char('Z')) && recordingPath.size() < 30;
    SQLiteStatement update;
    if (recordingPathHoldsTime && userNotesHoldContainerPath) {
        update = m_db.prepare(QStringLiteral("  UPDATE notes \n  SET user_notes = '', \n      recording_path = ?, \n"
                                            "      updated_at = ? \n  WHERE id = ?"));
        if (!update.isValid())
            return false;
        update.bind(1, userNotes);
        update.bind(2, IsoDate::format(IsoDate::now()));
        update.bind(3, id);
    } else if (userNotes == recordingPath && userNotes.contains(QLatin1Char('/'))) {
        update = m_db.prepare(QStringLiteral("UPDATE notes SET user_notes = '' WHERE id = ?;"));
        if (!update.isValid())
            return false;
        update.bind(1, id);
    } else if (recordingPathHoldsTime && userNotes.isEmpty()) {
        // A time is no recording folder, and no folder on this machine is
        // known for the row: leave the path empty.
        update = m_db.prepare(QStringLiteral("UPDATE notes SET recording_path = '' WHERE id = ?;"));
        if (!update.isValid())
            return false;
        update.bind(1, id);
    } else {
        return false;
    }
    return update.step() == SQLITE_DONE;
}
