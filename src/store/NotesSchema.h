#pragma once

#include <QString>

class SQLiteConnection;

// The statements that create the notes database and bring older files forward.
//
// The full-text table takes its text from `notes` (external content) and is
// keyed by the notes rowid. Its triggers therefore hand FTS5 the rowid and, for
// removals, the old column values through the 'delete' command: FTS5 cannot
// read old values back once the notes row has changed.
namespace NotesSchema {

extern const QString createNotesTable;
extern const QString createFullTextTable;
extern const QString fillFullTextTable;
extern const QString createInsertTrigger;
extern const QString createUpdateTrigger;
extern const QString createDeleteTrigger;
// Serves the list's order (newest first, equal times in the order written), so
// listing reads rows in that order instead of sorting whole rows.
extern const QString createListOrderIndex;

// True when `notes_fts` exists and any of its three triggers is missing or is
// one of the earlier ones that addressed full-text rows by `id`.
bool hasOutdatedFullTextTriggers(SQLiteConnection& connection);

// Replaces the three triggers and rebuilds the index from `notes`, in one
// transaction; false (and nothing changed) when a statement fails.
bool replaceFullTextTriggers(SQLiteConnection& connection);

} // namespace NotesSchema
