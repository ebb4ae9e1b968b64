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
// Serves the list's order (newest first) and holds the columns the list shows,
// so listing and search hits read the index alone: a row's own columns after
// its transcript are reached only through the transcript's overflow pages.
extern const QString createListOrderIndex;
// The index earlier versions kept for the order alone.
extern const QString dropEarlierListOrderIndex;

// The heading the list shows for a note (Note::listedHeading): the first
// non-empty line of its AI notes when that is a level-one heading, else NULL.
// An SQL expression over the AI notes column `formattedNotes`.
QString headingOf(const QString& formattedNotes);
// notes_headings keeps that heading by the notes rowid, written by triggers
// whenever the AI notes change, so the list reads it without the long texts.
extern const QString createHeadingsTable;
extern const QString fillHeadingsTable;
extern const QString createHeadingInsertTrigger;
extern const QString createHeadingUpdateTrigger;
extern const QString createHeadingDeleteTrigger;

// notes_repairs names the start-up repairs that have gone through the whole
// file, so each reads the file once. A file without the table runs them at
// every start, as before it had one.
extern const QString createRepairsTable;
// The pass that puts back path columns earlier versions shifted.
extern const QString shiftedColumnsRepair;
bool hasRepairRun(SQLiteConnection& connection, const QString& repair);
// Failures are left for the next start to try again.
void recordRepairRun(SQLiteConnection& connection, const QString& repair);

// True when `notes_fts` exists and any of its three triggers is missing or is
// one of the earlier ones that addressed full-text rows by `id`.
bool hasOutdatedFullTextTriggers(SQLiteConnection& connection);

// Replaces the three triggers and rebuilds the index from `notes`, in one
// transaction; false (and nothing changed) when a statement fails.
bool replaceFullTextTriggers(SQLiteConnection& connection);

} // namespace NotesSchema
