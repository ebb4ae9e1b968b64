/*
 * Turns notes into rows of `notes` and back. One table, noteColumns, drives whole notes: the
 * SELECT, INSERT and UPDATE texts are joined from its names, while the binders and readNote walk
 * it in the same order, so a field's place in the array is what ties it to its placeholder or
 * result column. The meetings list does not use that table: listingSelect and readListedNote are
 * written out by hand and have to be changed together. The SELECT texts end without a semicolon,
 * so callers can append a filter and newestFirst.
 */
#include "NoteRows.h"

#include "IsoDate.h"
#include "Note.h"
#include "SQLiteStatement.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace NoteRows {

namespace {

// A row's id; a row whose id is not one still loads, under an id of its own.
QUuid readId(const SQLiteStatement& row, int column) {
    // Text that does not parse gives a null id; left so, all such rows would share one id and
    // could not be told apart.
    const auto id = QUuid::fromString(row.text(column));
    return id.isNull() ? QUuid::createUuid() : id;
}

// One column of `notes` and the note's field it keeps: how the field is bound
// as a statement's parameter and read from a row's column.
struct NoteColumn {
    // Pasted into the SQL text as it stands, so it must be a plain column name of the table.
    const char* name;
    // Whether an update writes it again; the id names the row and the creation time stays.
    bool rewritten;
    // Parameters count from 1 and result columns from 0, as SQLite numbers them. The lambdas
    // capture nothing, which lets them become plain function pointers in a constexpr table.
    void (*bind)(SQLiteStatement& statement, int parameter, const Note& note);
    void (*read)(const SQLiteStatement& row, int column, Note& note);
};

// Every column of `notes`, in the order of its table.
constexpr NoteColumn noteColumns[] = {
    {"id", false, [](SQLiteStatement& to, int at, const Note& note) { to.bind(at, idText(note.id)); },
     [](const SQLiteStatement& row, int at, Note& note) { note.id = readId(row, at); }},
    {"title", true, [](SQLiteStatement& to, int at, const Note& note) { to.bind(at, note.title); },
     [](const SQLiteStatement& row, int at, Note& note) { note.title = row.text(at); }},
    {"raw_transcript", true,
     [](SQLiteStatement& to, int at, const Note& note) { to.bind(at, note.rawTranscript); },
     [](const SQLiteStatement& row, int at, Note& note) { note.rawTranscript = row.text(at); }},
    {"formatted_notes", true,
     [](SQLiteStatement& to, int at, const Note& note) { to.bind(at, note.formattedNotes); },
     [](const SQLiteStatement& row, int at, Note& note) { note.formattedNotes = row.text(at); }},
    {"user_notes", true, [](SQLiteStatement& to, int at, const Note& note) { to.bind(at, note.userNotes); },
     [](const SQLiteStatement& row, int at, Note& note) {
         note.userNotes = row.isNull(at) ? QString() : row.text(at);
     }},
    {"structured_transcript", true,
     [](SQLiteStatement& to, int at, const Note& note) { to.bind(at, note.structuredTranscript); },
     [](const SQLiteStatement& row, int at, Note& note) {
         // NULL reads as an empty JSON object, so the field holds JSON even for a row that never
         // got a transcript structure.
         note.structuredTranscript = row.isNull(at) ? QStringLiteral("{}") : row.text(at);
     }},
    {"recording_path", true,
     [](SQLiteStatement& to, int at, const Note& note) { to.bind(at, note.recordingPath); },
     [](const SQLiteStatement& row, int at, Note& note) { note.recordingPath = row.text(at); }},
    {"created_at", false,
     [](SQLiteStatement& to, int at, const Note& note) { to.bind(at, IsoDate::format(note.createdAt)); },
     [](const SQLiteStatement& row, int at, Note& note) {
         note.createdAt = IsoDate::parseOrNow(row.text(at));
     }},
    {"updated_at", true,
     [](SQLiteStatement& to, int at, const Note& note) { to.bind(at, IsoDate::format(note.updatedAt)); },
     [](const SQLiteStatement& row, int at, Note& note) {
         note.updatedAt = IsoDate::parseOrNow(row.text(at));
     }},
    {"total_meeting_time", true,
     [](SQLiteStatement& to, int at, const Note& note) { to.bind(at, note.totalMeetingTime); },
     [](const SQLiteStatement& row, int at, Note& note) {
         // The same value as the column's default in the table.
         note.totalMeetingTime = row.isNull(at) ? 0.0 : row.real(at);
     }},
    {"ai_conversation", true,
     [](SQLiteStatement& to, int at, const Note& note) { to.bind(at, note.aiConversation); },
     [](const SQLiteStatement& row, int at, Note& note) {
         // NULL reads as an empty JSON array, again the column's default.
         note.aiConversation = row.isNull(at) ? QStringLiteral("[]") : row.text(at);
     }},
};
// An entry that leaves out a function would still compile, with a null pointer in its place; this
// stops the build instead of letting the loops call it. It cannot tell whether both functions use
// the same field.
static_assert(std::all_of(std::begin(noteColumns), std::end(noteColumns),
                          [](const NoteColumn& column) { return column.bind && column.read; }),
              "every column a note is written to is read back");

// The names of the columns `keep` takes, each followed by `after`, joined by commas.
QString joinedColumns(bool (*keep)(const NoteColumn&), QLatin1String after = {}) {
    // With rewrittenColumn and " = ?" the result starts "title = ?, raw_transcript = ?" and skips
    // id and created_at.
    QStringList parts;
    for (const auto& column : noteColumns)
        if (keep(column))
            parts.append(QLatin1String(column.name) + after);
    return parts.join(QLatin1String(", "));
}

bool everyColumn(const NoteColumn&) { return true; }
bool rewrittenColumn(const NoteColumn& column) { return column.rewritten; }

} // namespace

// QUuid writes lower-case digits and SQLite compares text case-sensitively by default, so the
// insert and the update's WHERE both take the id through here to agree on one form.
QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// The column names carry no `n.`, so a join with a table that shares one of them, as notes_fts
// does, would make them ambiguous.
const QString selectColumns = QStringLiteral("SELECT %1 FROM notes n").arg(joinedColumns(everyColumn));

// Reads by position, so the row must begin with the columns of selectColumns; further columns
// after them are ignored.
Note readNote(const SQLiteStatement& row) {
    Note note(Note::Unread{});
    for (int column = 0; column < int(std::size(noteColumns)); ++column)
        noteColumns[column].read(row, column, note);
    return note;
}

// Eleven columns give eleven names and eleven question marks, so a new entry in noteColumns
// extends both lists.
const QString insertNote =
    QStringLiteral("INSERT INTO notes (%1) VALUES (%2);")
        .arg(joinedColumns(everyColumn),
             QStringList(int(std::size(noteColumns)), QStringLiteral("?")).join(QLatin1String(", ")));

void bindInsert(SQLiteStatement& statement, const Note& note) {
    int parameter = 1;
    for (const auto& column : noteColumns)
        column.bind(statement, parameter++, note);
}

// The nine rewritten columns take parameters 1 to 9, and the id in the WHERE clause takes 10.
const QString updateNote = QStringLiteral("UPDATE notes SET %1 WHERE id = ?;")
                               .arg(joinedColumns(rewrittenColumn, QLatin1String(" = ?")));

void bindUpdate(SQLiteStatement& statement, const Note& note) {
    int parameter = 1;
    for (const auto& column : noteColumns)
        if (column.rewritten)
            column.bind(statement, parameter++, note);
    // The loop leaves `parameter` one past the last SET value, which is the WHERE clause's place.
    statement.bind(parameter, idText(note.id));
}

// The LEFT JOIN keeps a note that has no row in notes_headings; its heading is then NULL.
const QString listingSelect =
    QStringLiteral("SELECT n.id, n.title, n.created_at, n.updated_at, n.total_meeting_time, h.heading, n.rowid\n"
                   "FROM notes n LEFT JOIN notes_headings h ON h.note_rowid = n.rowid");

Note readListedNote(const SQLiteStatement& row) {
    Note note(Note::Unread{});
    note.id = readId(row, 0);
    note.title = row.text(1);
    note.createdAt = IsoDate::parseOrNow(row.text(2));
    note.updatedAt = IsoDate::parseOrNow(row.text(3));
    note.totalMeetingTime = row.isNull(4) ? 0.0 : row.real(4);
    note.listedHeading = row.isNull(5) ? QString() : row.text(5);
    // Marks the texts as absent rather than empty, so that a save or update does not write blanks
    // over the stored ones.
    note.textsLoaded = false;
    return note;
}

// SQLite ranks NULL below every value, so descending order puts it last. The leading space lets
// this follow a statement directly.
const QString newestFirst = QStringLiteral(" ORDER BY n.created_at DESC, n.rowid");

} // namespace NoteRows
