#pragma once

#include "platform/Error.h"

class QString;
class QUuid;
class SQLiteConnection;
struct Note;

// Writes notes into the notes file and mends rows that earlier versions wrote
// wrongly. Runs on the connection's queue, as SQLiteManager does.
class NoteRowWriter {
public:
    explicit NoteRowWriter(SQLiteConnection& db) : m_db(db) {}

    // What saving a note without its texts (Note::textsLoaded) gives.
    static Error textsNotLoadedError();

    // A note without its texts is refused with textsNotLoadedError().
    Result<void> saveNote(const Note& note);
    // One transaction; an id that matches no row changes nothing and succeeds.
    // Of a note without its texts only the title and updated time are
    // written; the row keeps the rest.
    Result<void> updateNote(const Note& note);
    // An id that matches no row is an error ("note not found").
    Result<void> deleteNote(const QUuid& id);
    // Puts back values that earlier versions wrote into the wrong path column,
    // until the pass has once gone through the whole file. Whether it changed a row.
    bool repairShiftedColumns();

private:
    // Whether the row was changed.
    bool repairRow(const QString& id, const QString& userNotes, const QString& recordingPath);

    SQLiteConnection& m_db;
};
