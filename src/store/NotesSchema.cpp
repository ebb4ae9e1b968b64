/*
 * Holds the SQL for `notes` and for the two tables derived from it, the full-text index and the
 * headings, along with the code that checks and replaces the full-text triggers. Triggers carry
 * each later change of `notes` into both derived tables, while the fill statements cover the rows
 * that were there before. Both are keyed by the notes rowid, so a trigger must pass on the rowid
 * and not the text id. notes_repairs stands apart and only remembers which repairs are done.
 */
#include "NotesSchema.h"

#include "SQLiteConnection.h"

#include <sqlite3.h>

namespace NotesSchema {

// An existing table is left as it is, so a column added here does not reach older files by itself.
// NoteRows names these same columns in its statements.
const QString createNotesTable = QStringLiteral(
    "    CREATE TABLE IF NOT EXISTS notes(\n"
    "        id TEXT PRIMARY KEY,\n"
    "        title TEXT,\n"
    "        raw_transcript TEXT,\n"
    "        formatted_notes TEXT,\n"
    "        user_notes TEXT,\n"
    "        structured_transcript TEXT,\n"
    "        recording_path TEXT,\n"
    "        created_at TEXT,\n"
    "        updated_at TEXT,\n"
    "        total_meeting_time REAL DEFAULT 0.0,\n"
    "        ai_conversation TEXT DEFAULT '[]'\n"
    "    );");

// With external content, FTS5 fetches column text from `notes` by name, so these names must exist
// there. The unindexed id is column 0 and title is column 1, which is why the search's snippet()
// calls add one to the field number.
const QString createFullTextTable = QStringLiteral(
    "CREATE VIRTUAL TABLE IF NOT EXISTS notes_fts USING fts5(\n"
    "  id UNINDEXED,\n"
    "  title,\n"
    "  raw_transcript,\n"
    "  formatted_notes,\n"
    "  user_notes,\n"
    "  content='notes',\n"
    "  content_rowid='rowid',\n"
    "  tokenize='porter unicode61 remove_diacritics 1'\n"
    ");");

// Writing to the column named after the table is how FTS5 takes commands; 'rebuild' discards the
// index and reads all of `notes` again.
const QString fillFullTextTable = QStringLiteral("INSERT INTO notes_fts(notes_fts) VALUES('rebuild');");

const QString createInsertTrigger = QStringLiteral(
    "CREATE TRIGGER IF NOT EXISTS notes_ai AFTER INSERT ON notes BEGIN\n"
    "  INSERT INTO notes_fts(rowid, id, title, raw_transcript, formatted_notes, user_notes)\n"
    "  VALUES (new.rowid, new.id, new.title, new.raw_transcript, new.formatted_notes, new.user_notes);\n"
    "END;");

// The old entry has to go first, with exactly the values that were indexed, or its words would
// stay behind in the index. It fires on an update of any column, even one the index does not hold.
const QString createUpdateTrigger = QStringLiteral(
    "CREATE TRIGGER IF NOT EXISTS notes_au AFTER UPDATE ON notes BEGIN\n"
    "  INSERT INTO notes_fts(notes_fts, rowid, id, title, raw_transcript, formatted_notes, user_notes)\n"
    "  VALUES ('delete', old.rowid, old.id, old.title, old.raw_transcript, old.formatted_notes, old.user_notes);\n"
    "  INSERT INTO notes_fts(rowid, id, title, raw_transcript, formatted_notes, user_notes)\n"
    "  VALUES (new.rowid, new.id, new.title, new.raw_transcript, new.formatted_notes, new.user_notes);\n"
    "END;");

const QString createDeleteTrigger = QStringLiteral(
    "CREATE TRIGGER IF NOT EXISTS notes_ad AFTER DELETE ON notes BEGIN\n"
    "  INSERT INTO notes_fts(notes_fts, rowid, id, title, raw_transcript, formatted_notes, user_notes)\n"
    "  VALUES ('delete', old.rowid, old.id, old.title, old.raw_transcript, old.formatted_notes, old.user_notes);\n"
    "END;");
// Only created_at serves the order; the other columns are there so that the list can be read from
// the index. SQLite adds the rowid to each index entry itself.
const QString createListOrderIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS notes_listing "
                   "ON notes(created_at DESC, id, title, updated_at, total_meeting_time);");

const QString dropEarlierListOrderIndex = QStringLiteral("DROP INDEX IF EXISTS notes_created_at;");

// `formattedNotes` is pasted in as SQL, so pass a column name and not a note's text. For "\n\n#
// Plan\nText", ltrim leaves "# Plan\nText", the newline is found at 7 and the first 6 characters,
// "# Plan", are the heading, marker included. "## Plan" fails the two-character test and gives
// NULL, as do NULL notes.
QString headingOf(const QString& formattedNotes) {
    const QString firstLine = QStringLiteral("ltrim(%1, char(10))").arg(formattedNotes);
    // The newline added before the search gives instr something to find when the heading is the
    // whole text.
    return QStringLiteral("CASE WHEN substr(%1, 1, 2) = '# ' "
                          "THEN substr(%1, 1, instr(%1 || char(10), char(10)) - 1) END")
        .arg(firstLine);
}

// An INTEGER PRIMARY KEY is the table's own rowid, so the list's join finds a heading by direct
// lookup.
const QString createHeadingsTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS notes_headings(note_rowid INTEGER PRIMARY KEY, heading TEXT);");

// Can run again over a filled table: rows are replaced, though those of notes no longer present
// are not removed.
const QString fillHeadingsTable =
    QStringLiteral("INSERT OR REPLACE INTO notes_headings(note_rowid, heading) SELECT rowid, %1 FROM notes;")
        .arg(headingOf(QStringLiteral("formatted_notes")));

const QString createHeadingInsertTrigger =
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS notes_headings_ai AFTER INSERT ON notes BEGIN\n"
                   "  INSERT OR REPLACE INTO notes_headings(note_rowid, heading) VALUES (new.rowid, %1);\n"
                   "END;")
        .arg(headingOf(QStringLiteral("new.formatted_notes")));

// Fires when an update names formatted_notes, even with an unchanged value; an update of the title
// alone leaves the heading untouched.
const QString createHeadingUpdateTrigger =
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS notes_headings_au AFTER UPDATE OF formatted_notes ON notes BEGIN\n"
                   "  INSERT OR REPLACE INTO notes_headings(note_rowid, heading) VALUES (new.rowid, %1);\n"
                   "END;")
        .arg(headingOf(QStringLiteral("new.formatted_notes")));

const QString createHeadingDeleteTrigger =
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS notes_headings_ad AFTER DELETE ON notes BEGIN\n"
                   "  DELETE FROM notes_headings WHERE note_rowid = old.rowid;\n"
                   "END;");

const QString createRepairsTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS notes_repairs(name TEXT PRIMARY KEY);");

// Stored in users' files as the key of the finished pass; another spelling would make the pass run
// again.
const QString shiftedColumnsRepair = QStringLiteral("shifted_columns");

// A statement that cannot be prepared, as when the table is absent, counts as not run, so the
// repair is repeated rather than skipped.
bool hasRepairRun(SQLiteConnection& connection, const QString& repair) {
    auto statement = connection.prepare(QStringLiteral("SELECT 1 FROM notes_repairs WHERE name = ?;"));
    if (!statement.isValid())
        return false;
    statement.bind(1, repair);
    return statement.step() == SQLITE_ROW;
}

void recordRepairRun(SQLiteConnection& connection, const QString& repair) {
    auto statement = connection.prepare(QStringLiteral("INSERT OR IGNORE INTO notes_repairs(name) VALUES (?);"));
    if (!statement.isValid())
        return;
    statement.bind(1, repair);
    statement.step();
}

namespace {

// The text each current trigger carries and the earlier ones lack.
bool isCurrent(const QString& name, const QString& sql) {
    // An insert has no old entry to remove, so its trigger is known by the rowid alone.
    if (name == QLatin1String("notes_ai"))
        return sql.contains(QLatin1String("new.rowid"));
    return sql.contains(QLatin1String("'delete'")) && sql.contains(QLatin1String("old.rowid"));
}

} // namespace

// Judges the triggers by their text, which SQLite keeps in sqlite_master. Without the full-text
// table, or when a query cannot be prepared, the answer is false and the triggers are left alone.
bool hasOutdatedFullTextTriggers(SQLiteConnection& connection) {
    auto table = connection.prepare(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='notes_fts';"));
    if (!table.isValid() || table.step() != SQLITE_ROW)
        return false;
    auto triggers = connection.prepare(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type='trigger' AND name IN ('notes_ai', 'notes_au', 'notes_ad');"));
    if (!triggers.isValid())
        return false;
    int current = 0;
    while (triggers.step() == SQLITE_ROW) {
        if (isCurrent(triggers.text(0), triggers.text(1)))
            ++current;
    }
    // A missing trigger returns no row, so two current ones and a gap give 2 and count as
    // outdated.
    return current != 3;
}

bool replaceFullTextTriggers(SQLiteConnection& connection) {
    // IMMEDIATE takes the write lock at once, so a busy file fails here, before any trigger is
    // dropped.
    if (!connection.execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION")))
        return false;
    // The drops come first because IF NOT EXISTS would otherwise keep the earlier triggers. The
    // rebuild then replaces entries those triggers wrote, and COMMIT is in the list so that its
    // failure is rolled back too.
    const QString statements[] = {
        QStringLiteral("DROP TRIGGER IF EXISTS notes_ai;"),
        QStringLiteral("DROP TRIGGER IF EXISTS notes_au;"),
        QStringLiteral("DROP TRIGGER IF EXISTS notes_ad;"),
        createInsertTrigger,
        createUpdateTrigger,
        createDeleteTrigger,
        fillFullTextTable,
        QStringLiteral("COMMIT"),
    };
    for (const auto& statement : statements) {
        if (!connection.execute(statement)) {
            connection.execute(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    return true;
}

} // namespace NotesSchema
