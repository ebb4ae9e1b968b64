#include "SQLiteManager.h"

#include "CancelFlag.h"
#include "IsoDate.h"
#include "NotesSchema.h"
#include "SQLiteConnection.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SharedInstance.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <vector>

#include <sqlite3.h>

namespace {

const QString selectColumns = QStringLiteral(
    "SELECT id, title, raw_transcript, formatted_notes, user_notes, structured_transcript, recording_path, "
    "created_at, updated_at, total_meeting_time, ai_conversation FROM notes n");

// The list's order: NULL times last, equal times in the order written.
const QString newestFirst = QStringLiteral(" ORDER BY n.created_at DESC, n.rowid");

QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Binds title, transcript, AI notes, user notes, structured transcript and
// recording path, in that order, from parameter `first` on; both writes list
// these columns together.
void bindContent(SQLiteStatement& statement, int first, const Note& note) {
    for (const auto* text : {&note.title, &note.rawTranscript, &note.formattedNotes, &note.userNotes,
                             &note.structuredTranscript, &note.recordingPath})
        statement.bind(first++, *text);
}

// Reads the columns in the order of selectColumns.
Note readNote(const SQLiteStatement& row) {
    Note note;
    const auto id = QUuid::fromString(row.text(0));
    note.id = id.isNull() ? QUuid::createUuid() : id;
    note.title = row.text(1);
    note.rawTranscript = row.text(2);
    note.formattedNotes = row.text(3);
    note.userNotes = row.isNull(4) ? QString() : row.text(4);
    note.structuredTranscript = row.isNull(5) ? QStringLiteral("{}") : row.text(5);
    note.recordingPath = row.text(6);
    note.createdAt = IsoDate::parseOrNow(row.text(7));
    note.updatedAt = IsoDate::parseOrNow(row.text(8));
    note.totalMeetingTime = row.isNull(9) ? 0.0 : row.real(9);
    note.aiConversation = row.isNull(10) ? QStringLiteral("[]") : row.text(10);
    return note;
}

// What the meetings list shows of notes `n`, in the order readListedNote reads
// them, then the row's rowid: the texts and the recording path stay in the
// file, and of the AI notes only the heading kept beside them comes along
// (Note::displayTitle). The list order index holds the other columns, so the
// rows themselves are not read.
const QString listingSelect =
    QStringLiteral("SELECT n.id, n.title, n.created_at, n.updated_at, n.total_meeting_time, h.heading, n.rowid\n"
                   "FROM notes n LEFT JOIN notes_headings h ON h.note_rowid = n.rowid");
constexpr int listingRowidColumn = 6;

Note readListedNote(const SQLiteStatement& row) {
    Note note;
    const auto id = QUuid::fromString(row.text(0));
    note.id = id.isNull() ? QUuid::createUuid() : id;
    note.title = row.text(1);
    note.createdAt = IsoDate::parseOrNow(row.text(2));
    note.updatedAt = IsoDate::parseOrNow(row.text(3));
    note.totalMeetingTime = row.isNull(4) ? 0.0 : row.real(4);
    note.listedHeading = row.isNull(5) ? QString() : row.text(5);
    note.structuredTranscript.clear();
    note.aiConversation.clear();
    note.textsLoaded = false;
    return note;
}

QString columnOf(SearchResult::SearchModifier modifier) {
    switch (modifier) {
    case SearchResult::SearchModifier::title:
        return QStringLiteral("title");
    case SearchResult::SearchModifier::transcript:
        return QStringLiteral("raw_transcript");
    case SearchResult::SearchModifier::aiNotes:
        return QStringLiteral("formatted_notes");
    case SearchResult::SearchModifier::userNotes:
        return QStringLiteral("user_notes");
    }
    return {};
}

// An FTS5 string: a double quote inside it is doubled, so no typed text can end
// the phrase early and turn the rest into query syntax.
QString phrase(const QString& text) {
    auto escaped = text;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The fields a search can find its words in, in the order of SnippetSource
// (title, transcript, AI notes, user notes); the others cannot carry a
// highlight, so their excerpts are not made.
using Fields = std::array<bool, 4>;

// What a search looks for, worked out once from what was typed.
struct Match {
    // Empty when nothing searchable is left.
    QString expression;
    Fields searched{};
};

// Plain words look in the title and both notes. One phrase over this column set
// finds the same rows with the same excerpts as one phrase per column, and
// reads each word's entries once instead of three times.
const QString notesColumns = QStringLiteral("{title formatted_notes user_notes}:");
constexpr Fields notesFields{true, false, true, true};
constexpr Fields allFields{true, true, true, true};

void searchIn(Fields& searched, const Fields& more) {
    for (size_t field = 0; field < searched.size(); ++field)
        searched[field] = searched[field] || more[field];
}

Match matchExpression(const QString& query, const QList<SearchResult::SearchTerm>& terms, bool includeTranscript) {
    Match match;
    QStringList clauses;
    for (const auto& term : terms) {
        if (term.text.isEmpty())
            continue;
        const auto quoted = phrase(term.text.toLower());
        if (term.modifier) {
            clauses.append(columnOf(*term.modifier) + QLatin1Char(':') + quoted);
            // The prefixes list the fields in the order of the excerpts.
            match.searched[size_t(*term.modifier)] = true;
        } else if (includeTranscript) {
            clauses.append(quoted);
            searchIn(match.searched, allFields);
        } else {
            clauses.append(notesColumns + quoted);
            searchIn(match.searched, notesFields);
        }
    }
    if (!clauses.isEmpty()) {
        match.expression = clauses.join(QLatin1String(" AND "));
        return match;
    }
    const auto whole = query.toLower();
    if (includeTranscript)
        return {whole, allFields};
    return {notesColumns + phrase(whole), notesFields};
}

Match matchFor(const QString& query, const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
               std::optional<bool> includeTranscript) {
    const auto searchable = SearchResult::searchableQuery(query);
    if (searchable.isEmpty())
        return {};
    const auto terms =
        parsedTerms && searchable == query ? *parsedTerms : SearchResult::parseSearchQuery(searchable);
    const bool transcript = includeTranscript.value_or(
        std::any_of(terms.begin(), terms.end(), [](const SearchResult::SearchTerm& term) {
            return term.modifier == SearchResult::SearchModifier::transcript;
        }));
    return matchExpression(searchable, terms, transcript);
}

// The rowids of the hits, ascending, as FTS5 gives them.
const QString hitRowidsStatement = QStringLiteral("SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?;");

// One note's excerpts under the expression of its search, so the same texts as
// a statement over every hit gives; NULL for the fields the search does not
// look in. The id is looked up as written and in lower case, the two forms a
// row that loads can hold.
QString snippetStatement(const Fields& searched) {
    const auto snippet = [&](size_t field) {
        return searched[field] ? QStringLiteral("snippet(notes_fts, %1, '<b>', '</b>', '...', 30)").arg(field + 1)
                               : QStringLiteral("NULL");
    };
    return QStringLiteral("SELECT %1 as title_snippet,\n"
                          "       %2 as transcript_snippet,\n"
                          "       %3 as formatted_notes_snippet,\n"
                          "       %4 as user_notes_snippet\n"
                          "FROM notes n\n"
                          "JOIN notes_fts fts ON n.rowid = fts.rowid\n"
                          "WHERE notes_fts MATCH ?1 AND n.id IN (?2, lower(?2));")
        .arg(snippet(0), snippet(1), snippet(2), snippet(3));
}

// An excerpt that shows a match, without its highlight markers; none when the
// field carries no highlight.
std::optional<SearchResult::MatchSnippet> highlighted(const SQLiteStatement& row, int column,
                                                      SearchResult::MatchSnippet::SnippetSource source) {
    if (row.isNull(column))
        return std::nullopt;
    auto text = row.text(column);
    if (!text.contains(QLatin1String("<b>")))
        return std::nullopt;
    text.remove(QLatin1String("<b>"));
    text.remove(QLatin1String("</b>"));
    return SearchResult::MatchSnippet{QUuid::createUuid(), text, source};
}

// Lets a raised flag stop the statements run while it lives.
class Interruptible {
public:
    Interruptible(SQLiteConnection& db, const CancelFlag* cancel) : m_db(db) { m_db.interruptWhen(cancel); }
    ~Interruptible() { m_db.interruptWhen(nullptr); }
    Interruptible(const Interruptible&) = delete;
    Interruptible& operator=(const Interruptible&) = delete;

private:
    SQLiteConnection& m_db;
};

Error interruptedSearch() {
    return Error{QStringLiteral("SQLiteManager"), SQLITE_INTERRUPT,
                 QStringLiteral("SQLite error during searching notes: ") +
                     QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT))};
}

bool isCancelled(const CancelFlag* cancel) { return cancel && cancel->isCancelled(); }

} // namespace

Error SQLiteManager::textsNotLoadedError() {
    return Error{QStringLiteral("SQLiteManager"), SQLITE_MISUSE,
                 QStringLiteral("The meeting's transcript and notes were not read, so it was not saved. Open the "
                                "meeting and try again.")};
}

SQLiteManager& SQLiteManager::shared() {
    return SharedInstance<SQLiteManager>::get("SQLiteManager");
}

QString SQLiteManager::defaultDatabasePath() {
    QString folder = QDir(Paths::homeDocumentsDirectory()).filePath(QStringLiteral("BrindleQuorum"));
    if (!QDir().mkpath(folder)) {
        folder = QDir(Paths::userDocumentsDirectory()).filePath(QStringLiteral("BrindleQuorum"));
        QDir().mkpath(folder);
    }
    return QDir(folder).filePath(QStringLiteral("notes.sqlite"));
}

SQLiteManager::SQLiteManager(QString dbPath) : db(std::make_unique<SQLiteConnection>(dbPath)), m_dbPath(std::move(dbPath)) {
    const QString path = QDir::toNativeSeparators(m_dbPath);
    if (!db->isOpen()) {
        Log("SQLiteManager").error("Could not open the notes database: %s", qPrintable(db->errorMessage()));
        m_openProblem = Error{QStringLiteral("SQLiteManager"), db->errorCode(),
                              QStringLiteral("The notes database at %1 can't be opened (%2), so meetings can't be "
                                             "saved or shown. Check that the file and its folder exist and are yours, "
                                             "then restart BrindleQuorum.")
                                  .arg(path, db->errorMessage())};
        return;
    }
    const auto version = getSchemaVersion();
    if (!version) {
        // Creating tables here could overwrite a file that belongs to someone else.
        Log("SQLiteManager").error("The notes database cannot be read: %s", qPrintable(db->errorMessage()));
        m_openProblem = Error{QStringLiteral("SQLiteManager"), db->errorCode(),
                              QStringLiteral("The notes database at %1 is damaged and can't be read. Nothing has been "
                                             "written to it. Move it aside or restore it from a backup, then restart "
                                             "BrindleQuorum to start a new one.")
                                  .arg(path)};
        db->closeRefusing(db->errorCode(), db->errorMessage());
        return;
    }
    if (!isWritable()) {
        Log("SQLiteManager").error("The notes database is read-only");
        m_openProblem = Error{QStringLiteral("SQLiteManager"), SQLITE_READONLY,
                              QStringLiteral("The notes database at %1 is read-only, so new meetings and changes "
                                             "can't be saved. Make the file and its folder writable, then restart "
                                             "BrindleQuorum.")
                                  .arg(path)};
        return;
    }
    if (*version == 0)
        createSchema();
    else if (*version < schemaVersion)
        migrateSchema(*version, schemaVersion);
    if (*version <= schemaVersion && NotesSchema::hasOutdatedFullTextTriggers(*db)) {
        // Files written before the index was keyed by rowid carry triggers that
        // break it; replace them and rebuild the index once.
        if (!NotesSchema::replaceFullTextTriggers(*db))
            Log("SQLiteManager").error("Could not rebuild the search index: %s", qPrintable(db->errorMessage()));
    }
}

SQLiteManager::~SQLiteManager() = default;

void SQLiteManager::confineTo(const SerialQueue& queue) { db->confineTo(queue); }

Error SQLiteManager::makeError(const QString& operation) const {
    return Error{QStringLiteral("SQLiteManager"), db->errorCode(),
                 QStringLiteral("SQLite error during %1: %2").arg(operation, db->errorMessage())};
}

bool SQLiteManager::isWritable() const {
    // SQLite writes its journal beside the file, so the folder must take new files too.
    return !db->isReadOnly() && QFileInfo(QFileInfo(m_dbPath).absolutePath()).isWritable();
}

std::optional<int> SQLiteManager::getSchemaVersion() {
    // A file SQLite cannot read (not a database, a damaged header) fails one of
    // these reads; it is never taken for an empty store.
    auto pragma = db->prepare(QStringLiteral("PRAGMA user_version;"));
    if (!pragma.isValid() || pragma.step() != SQLITE_ROW)
        return std::nullopt;
    if (pragma.integer(0) != 0)
        return int(pragma.integer(0));
    auto table = db->prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?;"));
    if (!table.isValid())
        return std::nullopt;
    table.bind(1, QStringLiteral("notes"));
    switch (table.step()) {
    case SQLITE_ROW:
        return 1;
    case SQLITE_DONE:
        return 0;
    default:
        return std::nullopt;
    }
}

void SQLiteManager::setSchemaVersion(int version) {
    runIgnoringFailure(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

void SQLiteManager::runIgnoringFailure(const QString& sql) {
    if (!db->execute(sql))
        Log("SQLiteManager").error("Schema statement failed: %s", qPrintable(db->errorMessage()));
}

bool SQLiteManager::beginSchemaChange() {
    if (db->execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION")))
        return true;
    Log("SQLiteManager").error("The notes database is locked; its schema is brought up to date at the next start: %s",
                               qPrintable(db->errorMessage()));
    return false;
}

void SQLiteManager::commitSchemaChange() {
    if (db->execute(QStringLiteral("COMMIT")))
        return;
    // Left open, the transaction would hold every later write uncommitted
    // until the connection closes and drops them.
    Log("SQLiteManager").error("Could not commit the schema change: %s", qPrintable(db->errorMessage()));
    db->execute(QStringLiteral("ROLLBACK"));
}

void SQLiteManager::createSchema() {
    if (!beginSchemaChange())
        return;
    for (const auto* statement : {&NotesSchema::createNotesTable, &NotesSchema::createFullTextTable,
                                  &NotesSchema::fillFullTextTable, &NotesSchema::createInsertTrigger,
                                  &NotesSchema::createUpdateTrigger, &NotesSchema::createDeleteTrigger,
                                  &NotesSchema::createListOrderIndex, &NotesSchema::createHeadingsTable,
                                  &NotesSchema::createHeadingInsertTrigger, &NotesSchema::createHeadingUpdateTrigger,
                                  &NotesSchema::createHeadingDeleteTrigger})
        runIgnoringFailure(*statement);
    setSchemaVersion(schemaVersion);
    commitSchemaChange();
}

void SQLiteManager::migrateSchema(int from, int to) {
    // The steps and the version run in one transaction: a file that cannot be
    // locked, or whose change cannot be committed, keeps its old version and
    // is migrated at the next start. Inside the transaction a statement that
    // fails (adding a column that is already there, say) is logged and
    // skipped, and the version still moves to `to`, so such a file ends at
    // `to` without that step's change.
    if (!beginSchemaChange())
        return;
    if (from == 1 && to >= 2)
        runIgnoringFailure(QStringLiteral("ALTER TABLE notes ADD COLUMN user_notes TEXT DEFAULT '';"));
    if (from < 3 && to >= 3) {
        for (const auto* statement : {&NotesSchema::createFullTextTable, &NotesSchema::fillFullTextTable,
                                      &NotesSchema::createInsertTrigger, &NotesSchema::createUpdateTrigger,
                                      &NotesSchema::createDeleteTrigger})
            runIgnoringFailure(*statement);
    }
    if (from < 4 && to >= 4)
        runIgnoringFailure(QStringLiteral("ALTER TABLE notes ADD COLUMN structured_transcript TEXT DEFAULT '{}';"));
    if (from < 5 && to >= 5)
        runIgnoringFailure(QStringLiteral("ALTER TABLE notes ADD COLUMN total_meeting_time REAL DEFAULT 0.0;"));
    if (from <= 5 && to >= 6)
        runIgnoringFailure(QStringLiteral("ALTER TABLE notes ADD COLUMN ai_conversation TEXT DEFAULT '[]';"));
    if (from <= 7 && to >= 8) {
        for (const auto* statement :
             {&NotesSchema::dropEarlierListOrderIndex, &NotesSchema::createListOrderIndex,
              &NotesSchema::createHeadingsTable, &NotesSchema::createHeadingInsertTrigger,
              &NotesSchema::createHeadingUpdateTrigger, &NotesSchema::createHeadingDeleteTrigger,
              &NotesSchema::fillHeadingsTable})
            runIgnoringFailure(*statement);
    }
    setSchemaVersion(to);
    commitSchemaChange();
}

Result<void> SQLiteManager::saveNote(const Note& note) {
    // Its texts are in a row already, or lost; either way empty ones must not be stored as the note's.
    if (!note.textsLoaded)
        return textsNotLoadedError();
    auto statement = db->prepare(QStringLiteral(
        "    INSERT INTO notes (id, title, raw_transcript, formatted_notes, user_notes, structured_transcript, "
        "recording_path, created_at, updated_at, total_meeting_time, ai_conversation)\n"
        "    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"));
    if (!statement.isValid())
        return makeError(QStringLiteral("preparing save statement"));
    statement.bind(1, idText(note.id));
    bindContent(statement, 2, note);
    statement.bind(8, IsoDate::format(note.createdAt));
    statement.bind(9, IsoDate::format(note.updatedAt));
    statement.bind(10, note.totalMeetingTime);
    statement.bind(11, note.aiConversation);
    if (statement.step() != SQLITE_DONE)
        return makeError(QStringLiteral("saving note"));
    return {};
}

Result<void> SQLiteManager::updateNote(const Note& note) {
    if (!db->execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION")))
        return makeError(QStringLiteral("starting transaction"));
    std::optional<Error> failure;
    {
        // The update trigger keeps the search index in step within this statement.
        // A listed note carries no texts: only what the list changes (the
        // title) is written.
        auto statement = db->prepare(
            note.textsLoaded
                ? QStringLiteral("    UPDATE notes\n"
                                 "    SET title = ?, raw_transcript = ?, formatted_notes = ?, user_notes = ?, "
                                 "structured_transcript = ?, recording_path = ?, updated_at = ?, "
                                 "total_meeting_time = ?, ai_conversation = ?\n"
                                 "    WHERE id = ?;")
                : QStringLiteral("UPDATE notes SET title = ?, updated_at = ? WHERE id = ?;"));
        if (!statement.isValid()) {
            failure = makeError(QStringLiteral("preparing main update statement"));
        } else {
            if (note.textsLoaded) {
                bindContent(statement, 1, note);
                statement.bind(7, IsoDate::format(note.updatedAt));
                statement.bind(8, note.totalMeetingTime);
                statement.bind(9, note.aiConversation);
                statement.bind(10, idText(note.id));
            } else {
                statement.bind(1, note.title);
                statement.bind(2, IsoDate::format(note.updatedAt));
                statement.bind(3, idText(note.id));
            }
            if (statement.step() != SQLITE_DONE)
                failure = makeError(QStringLiteral("updating note (main table)"));
        }
    }
    if (!failure && !db->execute(QStringLiteral("COMMIT")))
        failure = makeError(QStringLiteral("committing transaction"));
    if (failure) {
        db->execute(QStringLiteral("ROLLBACK"));
        return *failure;
    }
    return {};
}

Result<QList<Note>> SQLiteManager::loadAllNotes() {
    return readNotes(selectColumns, readNote);
}

Result<QList<Note>> SQLiteManager::loadNoteListing() {
    return readNotes(listingSelect, readListedNote);
}

Result<QList<Note>> SQLiteManager::readNotes(const QString& select, Note (*read)(const SQLiteStatement&)) {
    // The list-order index gives this order as it stands, without a sort.
    auto statement = db->prepare(select + newestFirst + QLatin1Char(';'));
    if (!statement.isValid())
        return makeError(QStringLiteral("preparing select statement"));
    QList<Note> notes;
    int step;
    while ((step = statement.step()) == SQLITE_ROW)
        notes.append(read(statement));
    // A damaged file must not look like one that holds fewer notes, or none.
    if (step != SQLITE_DONE)
        return makeError(QStringLiteral("loading notes"));
    return notes;
}

Result<std::optional<Note>> SQLiteManager::getNote(const QUuid& id) {
    auto statement = db->prepare(selectColumns + QStringLiteral(" WHERE id = ?;"));
    if (!statement.isValid())
        return makeError(QStringLiteral("preparing select statement"));
    statement.bind(1, idText(id));
    const int step = statement.step();
    if (step == SQLITE_DONE)
        return std::optional<Note>();
    if (step != SQLITE_ROW)
        return makeError(QStringLiteral("loading note"));
    return std::optional<Note>(readNote(statement));
}

Result<void> SQLiteManager::deleteNote(const QUuid& id) {
    auto statement = db->prepare(QStringLiteral("DELETE FROM notes WHERE id = ?;"));
    if (!statement.isValid())
        return makeError(QStringLiteral("preparing delete statement"));
    statement.bind(1, idText(id));
    if (statement.step() != SQLITE_DONE)
        return makeError(QStringLiteral("deleting note"));
    if (db->changes() == 0)
        return makeError(QStringLiteral("note not found"));
    return {};
}

QString SQLiteManager::checkIntegrity() {
    auto statement = db->prepare(QStringLiteral("PRAGMA integrity_check;"));
    if (!statement.isValid())
        return QStringLiteral("Error preparing integrity_check: ") + db->errorMessage();
    if (statement.step() != SQLITE_ROW)
        return QStringLiteral("Error executing integrity_check step");
    if (statement.isNull(0))
        return QStringLiteral("Error retrieving check result");
    return statement.text(0);
}

void SQLiteManager::repairShiftedColumns() {
    auto rows = db->prepare(QStringLiteral("SELECT id, user_notes, recording_path FROM notes;"));
    if (!rows.isValid())
        return;
    while (rows.step() == SQLITE_ROW) {
        const auto id = rows.text(0);
        const auto userNotes = rows.isNull(1) ? QString() : rows.text(1);
        const auto recordingPath = rows.isNull(2) ? QString() : rows.text(2);
        const bool userNotesHoldContainerPath =
            userNotes.contains(QLatin1String("/Users")) && userNotes.contains(QLatin1String("Containers"));
        const bool recordingPathHoldsTime = recordingPath.contains(QLatin1Char('T')) &&
                                            recordingPath.contains(QLatin1Char('Z')) && recordingPath.size() < 30;
        SQLiteStatement update;
        if (recordingPathHoldsTime && userNotesHoldContainerPath) {
            update = db->prepare(QStringLiteral("  UPDATE notes \n  SET user_notes = '', \n      recording_path = ?, \n"
                                                "      updated_at = ? \n  WHERE id = ?"));
            if (!update.isValid())
                continue;
            update.bind(1, userNotes);
            update.bind(2, IsoDate::format(IsoDate::now()));
            update.bind(3, id);
        } else if (userNotes == recordingPath && userNotes.contains(QLatin1Char('/'))) {
            update = db->prepare(QStringLiteral("UPDATE notes SET user_notes = '' WHERE id = ?;"));
            if (!update.isValid())
                continue;
            update.bind(1, id);
        } else if (recordingPathHoldsTime && userNotes.isEmpty()) {
            // A time is no recording folder, and no folder on this machine is
            // known for the row: leave the path empty.
            update = db->prepare(QStringLiteral("UPDATE notes SET recording_path = '' WHERE id = ?;"));
            if (!update.isValid())
                continue;
            update.bind(1, id);
        } else {
            continue;
        }
        update.step();
    }
}

Result<QList<SearchResult>> SQLiteManager::searchNotes(const QString& query,
                                                       const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                                                       std::optional<bool> includeTranscript,
                                                       const SearchScope& scope) {
    if (query.isEmpty()) {
        auto notes = loadNoteListing();
        if (!notes)
            return notes.error();
        QList<SearchResult> results;
        for (const auto& note : notes.value())
            results.append(SearchResult::unfiltered(note));
        return results;
    }
    const auto* cancel = scope.cancel.get();
    if (isCancelled(cancel))
        return interruptedSearch();
    const auto match = matchFor(query, parsedTerms, includeTranscript);
    if (match.expression.isEmpty())
        return QList<SearchResult>();
    const Interruptible interruptible(*db, cancel);
    auto found = findHits(match.expression);
    if (!found)
        return found;
    auto& results = found.value();
    const auto shown = std::min(scope.snippetRows, results.size());
    QList<QUuid> ids;
    for (qsizetype i = 0; i < shown; ++i)
        ids.append(results.at(i).id);
    const auto snippets = makeSnippets(snippetStatement(match.searched), match.expression, ids, cancel);
    if (!snippets)
        return snippets.error();
    for (qsizetype i = 0; i < results.size(); ++i) {
        auto& result = results[i];
        result.snippetsPending = i >= shown;
        result.matchingSnippets = snippets.value().value(result.id);
    }
    return found;
}

Result<QList<SearchResult>> SQLiteManager::findHits(const QString& expression) {
    // The hits' rowids first, then the list order index walked once with only
    // the hits' columns read: one statement joining the two spent most of its
    // time matching each listed row against the hits, and a hit's own row is
    // never read (its columns after the transcript lie in overflow pages).
    auto matches = db->prepare(hitRowidsStatement);
    if (!matches.isValid())
        return makeError(QStringLiteral("preparing search statement"));
    matches.bind(1, expression);
    std::vector<qint64> rowids;
    int step;
    while ((step = matches.step()) == SQLITE_ROW)
        rowids.push_back(matches.integer(0));
    // A query FTS5 rejects must not look like a search that found nothing.
    if (step != SQLITE_DONE)
        return makeError(QStringLiteral("searching notes"));
    QList<SearchResult> results;
    if (rowids.empty())
        return results;
    std::sort(rowids.begin(), rowids.end());
    auto listing = db->prepare(listingSelect + newestFirst + QLatin1Char(';'));
    if (!listing.isValid())
        return makeError(QStringLiteral("preparing search statement"));
    results.reserve(qsizetype(rowids.size()));
    while (qsizetype(rowids.size()) > results.size() && (step = listing.step()) == SQLITE_ROW) {
        if (!std::binary_search(rowids.begin(), rowids.end(), listing.integer(listingRowidColumn)))
            continue;
        auto note = readListedNote(listing);
        const auto id = note.id;
        results.append(SearchResult{id, std::move(note), {}, false});
    }
    if (step != SQLITE_DONE && step != SQLITE_ROW)
        return makeError(QStringLiteral("searching notes"));
    return results;
}

Result<QHash<QUuid, QList<SearchResult::MatchSnippet>>>
SQLiteManager::snippets(const QString& query, const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                        std::optional<bool> includeTranscript, const QList<QUuid>& ids,
                        const std::shared_ptr<const CancelFlag>& cancel) {
    if (isCancelled(cancel.get()))
        return interruptedSearch();
    const auto match = matchFor(query, parsedTerms, includeTranscript);
    if (match.expression.isEmpty())
        return QHash<QUuid, QList<SearchResult::MatchSnippet>>();
    const Interruptible interruptible(*db, cancel.get());
    return makeSnippets(snippetStatement(match.searched), match.expression, ids, cancel.get());
}

Result<QHash<QUuid, QList<SearchResult::MatchSnippet>>>
SQLiteManager::makeSnippets(const QString& statementText, const QString& expression, const QList<QUuid>& ids,
                            const CancelFlag* cancel) {
    QHash<QUuid, QList<SearchResult::MatchSnippet>> snippets;
    if (ids.isEmpty())
        return snippets;
    auto statement = db->prepare(statementText);
    if (!statement.isValid())
        return makeError(QStringLiteral("preparing search statement"));
    statement.bind(1, expression);
    using Source = SearchResult::MatchSnippet::SnippetSource;
    for (const auto& id : ids) {
        if (isCancelled(cancel))
            return interruptedSearch();
        statement.reset();
        statement.bind(2, idText(id));
        const int step = statement.step();
        if (step == SQLITE_DONE)
            continue;
        if (step != SQLITE_ROW)
            return makeError(QStringLiteral("searching notes"));
        QList<SearchResult::MatchSnippet> made;
        for (const auto source : {Source::title, Source::transcript, Source::formattedNotes, Source::userNotes}) {
            // The columns list the fields in the order of their sources.
            if (auto snippet = highlighted(statement, int(source), source))
                made.append(std::move(*snippet));
        }
        snippets.insert(id, std::move(made));
    }
    return snippets;
}
