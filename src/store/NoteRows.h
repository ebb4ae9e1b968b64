#pragma once

#include <QString>

class QUuid;
class SQLiteStatement;
struct Note;

// How a note is kept in a row of `notes` and read back: the statements' column
// lists, the list's order and the readers of their rows. A whole note is read
// and written through one list of its columns, so no column is written that a
// read leaves out (a later change of the note would reset it).
namespace NoteRows {

// The form an id is written in: upper case, without braces.
QString idText(const QUuid& id);

// Every column of notes `n`, in the order readNote reads them.
extern const QString selectColumns;
Note readNote(const SQLiteStatement& row);

// A new row with every column; bindInsert gives its parameters.
extern const QString insertNote;
void bindInsert(SQLiteStatement& statement, const Note& note);
// Rewrites every column of the row with the note's id but the id and the
// creation time, which stay; bindUpdate gives its parameters.
extern const QString updateNote;
void bindUpdate(SQLiteStatement& statement, const Note& note);

// What the meetings list shows of notes `n`, in the order readListedNote reads
// them, then the row's rowid (column listingRowidColumn): the texts and the
// recording path stay in the file, and of the AI notes only the heading kept
// beside them comes along (Note::displayTitle). The list order index holds the
// other columns, so the rows themselves are not read.
extern const QString listingSelect;
constexpr int listingRowidColumn = 6;
// A note without its texts (Note::textsLoaded is false).
Note readListedNote(const SQLiteStatement& row);

// The list's order: NULL times last, equal times in the order written.
extern const QString newestFirst;

} // namespace NoteRows
