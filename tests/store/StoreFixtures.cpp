/*
 * Gives the store's tests notes to save, writes that are waited for, and database files in states
 * the store itself would not produce: old schemas, large files and files damaged in chosen places.
 * Rows are read and changed through short-lived SQLite connections of its own, while damage is
 * mostly written straight into the file's bytes. Helpers without a return value report failure
 * through Qt Test's macros, which end only the helper, so a caller goes on after a failed one and
 * the test is still marked as failed.
 */
#include "StoreFixtures.h"

#include "store/DatabaseNotifier.h"
#include "store/SQLiteManager.h"

#include <QFile>

#include <QTest>

#include <sqlite3.h>

namespace StoreFixtures {

namespace {

// Starts a write, blocks until the notifier has no writes pending and returns what the completion
// reported. The outcome starts as an error, so a completion that is never called reads as a
// failure and not as a success.
Result<void> waitedFor(DatabaseNotifier& notifier,
                       const std::function<void(DatabaseNotifier::WriteCompletion)>& write) {
    Result<void> outcome =
        Error{QStringLiteral("StoreFixtures"), 1, QStringLiteral("the write never finished")};
    // Captures a local by reference, which is sound only because the completion runs before the
    // wait below returns.
    write([&outcome](const Result<void>& written) { outcome = written; });
    notifier.waitForPendingWrites();
    return outcome;
}

} // namespace

Result<void> saveAndWait(DatabaseNotifier& notifier, const Note& note, bool reload) {
    return waitedFor(notifier,
                     [&](DatabaseNotifier::WriteCompletion done) { notifier.saveNote(note, reload, done); });
}

Result<void> updateAndWait(DatabaseNotifier& notifier, const Note& note) {
    return waitedFor(notifier,
                     [&](DatabaseNotifier::WriteCompletion done) { notifier.updateNote(note, done); });
}

Result<void> deleteAndWait(DatabaseNotifier& notifier, const QList<QUuid>& ids) {
    return waitedFor(notifier,
                     [&](DatabaseNotifier::WriteCompletion done) { notifier.deleteNotes(ids, done); });
}

// Looks the note up in a newly loaded list, not in what the notifier already held, so a test sees
// what was stored. Without the wait the search could run over the old list. An empty optional
// means that the note is not listed.
std::optional<Note> listedAfresh(DatabaseNotifier& notifier, const QUuid& id) {
    notifier.loadNotes(true);
    notifier.waitForPendingWrites();
    for (const auto& note : notifier.notes.value())
        if (note.id == id)
            return note;
    return std::nullopt;
}

namespace {

// Waits out what the store's own connection is doing at the moment (its
// start-up listing and repair, say), as another program would.
struct Connection {
    explicit Connection(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db);
        // For up to 30 s SQLite retries when another connection holds the lock; without this,
        // statements would fail at once as busy.
        sqlite3_busy_timeout(db, 30000);
    }
    ~Connection() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

// Indexes the notes that existed before the full-text table did; later ones reach it through the
// triggers. It therefore has to run after the table is created and before a trigger could add a
// row twice.
const QString oldFullTextFill = QStringLiteral(
    "INSERT INTO notes_fts(id, title, raw_transcript, formatted_notes, user_notes)\n"
    "SELECT id, title, raw_transcript, formatted_notes, user_notes FROM notes;");
const QString oldInsertTrigger = QStringLiteral(
    "CREATE TRIGGER IF NOT EXISTS notes_ai AFTER INSERT ON notes BEGIN\n"
    "  INSERT INTO notes_fts(id, title, raw_transcript, formatted_notes, user_notes)\n"
    "  VALUES (new.id, new.title, new.raw_transcript, new.formatted_notes, new.user_notes);\nEND;");
const QString oldUpdateTrigger = QStringLiteral(
    "CREATE TRIGGER IF NOT EXISTS notes_au AFTER UPDATE ON notes BEGIN\n"
    "  UPDATE notes_fts SET\n    title = new.title,\n    raw_transcript = new.raw_transcript,\n"
    "    formatted_notes = new.formatted_notes,\n    user_notes = new.user_notes\n  WHERE id = "
    "new.id;\nEND;");
const QString oldDeleteTrigger =
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS notes_ad AFTER DELETE ON notes BEGIN\n"
                   "  DELETE FROM notes_fts WHERE id = old.id;\nEND;");
// With content='notes' the index stores no copy of the text: FTS5 fetches the columns from `notes`
// by rowid. The order of the columns matters to searchInOneStatement(), which addresses them by
// number.
const QString fullTextTable = QStringLiteral(
    "CREATE VIRTUAL TABLE IF NOT EXISTS notes_fts USING fts5(\n  id UNINDEXED,\n  title,\n  raw_transcript,\n"
    "  formatted_notes,\n  user_notes,\n  content='notes',\n  content_rowid='rowid',\n"
    "  tokenize='porter unicode61 remove_diacritics 1'\n);");

} // namespace

// Cuts the time down to whole seconds in UTC, so 10:00:00.250 becomes 10:00:00.000, and uses it
// for both dates. A test that needs a later update time has to set it afterwards.
Note makeNote(const QString& title, const QString& transcript, const QString& aiNotes, const QString& userNotes,
              const QDateTime& createdAt) {
    Note note;
    note.title = title;
    note.rawTranscript = transcript;
    note.formattedNotes = aiNotes;
    note.userNotes = userNotes;
    note.createdAt = createdAt.toUTC().addMSecs(-createdAt.time().msec());
    note.updatedAt = note.createdAt;
    return note;
}

// Puts the fields into one string, so a single comparison covers them and a failing one prints
// both notes in full. The dates keep their milliseconds, so even a difference below a second
// shows.
QString storedFields(const Note& note) {
    return QStringList{note.id.toString(),
                       note.title,
                       note.rawTranscript,
                       note.formattedNotes,
                       note.userNotes,
                       note.structuredTranscript,
                       QString::number(note.totalMeetingTime),
                       note.recordingPath,
                       note.aiConversation,
                       note.createdAt.toString(Qt::ISODateWithMs),
                       note.updatedAt.toString(Qt::ISODateWithMs)}
        .join(QLatin1Char('|'));
}

// Runs the statements in order on one connection and stops at the first that fails; those before
// it stay in effect. One string may hold several statements, which putListingIndexOutOfStep()
// relies on.
void execute(const QString& path, const QStringList& statements) {
    Connection connection(path);
    for (const auto& statement : statements) {
        char* message = nullptr;
        if (sqlite3_exec(connection.db, statement.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            // Copied before the free below, because the message belongs to SQLite's allocator and
            // QFAIL returns at once.
            const auto text = QString::fromUtf8(message);
            sqlite3_free(message);
            QFAIL(qPrintable(QStringLiteral("%1 -> %2").arg(statement, text)));
        }
    }
}

// Returns the first column of every row as text. NULL becomes the word "NULL" so that it differs
// from an empty string, and SQL that does not compile comes back as a single "prepare failed"
// entry, which then shows up in the caller's comparison.
QStringList column(const QString& path, const QString& sql) {
    Connection connection(path);
    sqlite3_stmt* statement = nullptr;
    QStringList values;
    if (sqlite3_prepare_v2(connection.db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        return {QStringLiteral("prepare failed: ") + QString::fromUtf8(sqlite3_errmsg(connection.db))};
    while (sqlite3_step(statement) == SQLITE_ROW) {
        values.append(sqlite3_column_type(statement, 0) == SQLITE_NULL
                          ? QStringLiteral("NULL")
                          : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    }
    // Has to happen before `connection` goes out of scope, since sqlite3_close() refuses to close
    // while a statement is still open.
    sqlite3_finalize(statement);
    return values;
}

// Answers a search with one joined query, as a yardstick for other ways of searching. Each hit is
// the note's id followed by the fields that matched, newest note first: a search for alpha gives
// "Title:Alpha planning" as one part.
QStringList searchInOneStatement(const QString& path, const QString& expression) {
    Connection connection(path);
    sqlite3_stmt* statement = nullptr;
    const char* sql = "SELECT n.id,\n"
                      "       snippet(notes_fts, 1, '<b>', '</b>', '...', 30),\n"
                      "       snippet(notes_fts, 2, '<b>', '</b>', '...', 30),\n"
                      "       snippet(notes_fts, 3, '<b>', '</b>', '...', 30),\n"
                      "       snippet(notes_fts, 4, '<b>', '</b>', '...', 30)\n"
                      "FROM notes n\n"
                      "JOIN notes_fts fts ON n.rowid = fts.rowid\n"
                      "WHERE notes_fts MATCH ?\n"
                      "ORDER BY n.created_at DESC;";
    if (sqlite3_prepare_v2(connection.db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return {QStringLiteral("prepare failed: ") + QString::fromUtf8(sqlite3_errmsg(connection.db))};
    const auto utf8 = expression.toUtf8();
    // The length is in bytes, so it is taken from the UTF-8 form and not from the QString.
    // SQLITE_TRANSIENT makes SQLite keep its own copy.
    sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    const char* labels[] = {"Title", "Transcript", "AI Notes", "My Notes"};
    QStringList hits;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList parts{QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)))};
        for (int field = 0; field < 4; ++field) {
            // Result column 0 is the id, so the snippet of field 0, the title, is in column 1.
            auto text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, field + 1)));
            // snippet() returns text for a column without a match too, only without the marks, so
            // the mark is what tells a matching field from the others.
            if (!text.contains(QLatin1String("<b>")))
                continue;
            text.remove(QLatin1String("<b>"));
            text.remove(QLatin1String("</b>"));
            parts.append(QLatin1String(labels[field]) + QLatin1Char(':') + text);
        }
        hits.append(parts.join(QLatin1Char('|')));
    }
    sqlite3_finalize(statement);
    return hits;
}

// The rank of 1 makes FTS5 compare the index with the text in `notes` as well; without it only the
// index's own structure would be checked. Returns "ok" or SQLite's message.
QString fullTextIntegrity(const QString& path) {
    Connection connection(path);
    char* message = nullptr;
    if (sqlite3_exec(connection.db, "INSERT INTO notes_fts(notes_fts, rank) VALUES('integrity-check', 1);", nullptr, nullptr,
                     &message) == SQLITE_OK)
        return QStringLiteral("ok");
    const auto text = QString::fromUtf8(message);
    sqlite3_free(message);
    return text;
}

// Grows a file through the schema steps up to `version`, so columns end up in the order in which
// an upgraded file has them. Versions 1 and 2 hold two notes, later ones three.
void createHistoricalDatabase(const QString& path, int version) {
    QStringList statements{
        QStringLiteral("CREATE TABLE notes(id TEXT PRIMARY KEY, title TEXT, raw_transcript TEXT, formatted_notes TEXT, "
                       "recording_path TEXT, created_at TEXT, updated_at TEXT);"),
        QStringLiteral("INSERT INTO notes VALUES ('11111111-1111-1111-1111-111111111111', 'Alpha planning', "
                       "'we planned the alpha launch', '# Alpha\nnotes', '/tmp/rec-a', '2023-01-02T10:00:00Z', "
                       "'2023-01-02T11:00:00Z');"),
        QStringLiteral("INSERT INTO notes VALUES ('22222222-2222-2222-2222-222222222222', 'Beta review', "
                       "'the beta review went well', '', '', '2023-01-03T10:00:00Z', '2023-01-03T10:30:00Z');"),
    };
    if (version >= 2)
        statements << QStringLiteral("ALTER TABLE notes ADD COLUMN user_notes TEXT DEFAULT '';");
    // The order counts: table, then the fill for the two notes already there, then the triggers
    // for what follows.
    if (version >= 3)
        statements << fullTextTable << oldFullTextFill << oldInsertTrigger << oldUpdateTrigger << oldDeleteTrigger;
    if (version >= 4)
        statements << QStringLiteral("ALTER TABLE notes ADD COLUMN structured_transcript TEXT DEFAULT '{}';");
    if (version >= 5)
        statements << QStringLiteral("ALTER TABLE notes ADD COLUMN total_meeting_time REAL DEFAULT 0.0;");
    if (version >= 6)
        statements << QStringLiteral("ALTER TABLE notes ADD COLUMN ai_conversation TEXT DEFAULT '[]';");
    // Added after the triggers exist, so this note enters the full-text index through them, unlike
    // the first two. It names its columns because their number depends on the version.
    if (version >= 3)
        statements << QStringLiteral(
            "INSERT INTO notes (id, title, raw_transcript, formatted_notes, user_notes, recording_path, "
            "created_at, "
            "updated_at) VALUES ('33333333-3333-3333-3333-333333333333', 'Gamma retro', 'gamma retro "
            "transcript', "
            "'', 'my gamma notes', '', '2023-01-04T10:00:00Z', '2023-01-04T10:00:00Z');");
    if (version >= 7)
        statements << QStringLiteral("CREATE INDEX notes_created_at ON notes(created_at DESC);");
    // Earlier releases left user_version at 0 before they started counting.
    statements << QStringLiteral("PRAGMA user_version = %1;").arg(version == 1 ? 0 : version);
    execute(path, statements);
}

QList<QUuid> createLargeDatabase(const QString& path, int count) {
    // Lets the real store create the current schema; the temporary manager is gone at the end of
    // this line. Its note stays in the file, so there are `count` + 1 notes and the returned ids
    // leave that one out.
    SQLiteManager(path).saveNote(makeNote(QStringLiteral("Schema maker")));
    QList<QUuid> ids;
    QStringList rows;
    for (int i = 0; i < count; ++i) {
        ids.append(QUuid::createUuid());
        // 1500 random bytes become 3000 hex digits, so a thousand notes take about 3 MB and the
        // table spreads over many pages. The seconds repeat after 60: note 75 gets 10:00:15, so
        // many notes share a creation time.
        rows.append(QStringLiteral("('%1', 'Meeting %2', hex(randomblob(1500)), '2024-01-01T10:00:%3Z', "
                                   "'2024-01-01T10:00:00Z')")
                        .arg(ids.last().toString(QUuid::WithoutBraces).toUpper())
                        .arg(i)
                        .arg(i % 60, 2, 10, QLatin1Char('0')));
    }
    // One statement for all rows, so it is a single transaction and not one per note.
    execute(path, {QStringLiteral("INSERT INTO notes(id, title, raw_transcript, created_at, updated_at) VALUES ") +
                   rows.join(QLatin1Char(','))});
    return ids;
}

namespace {

// Moves the change counter and its copy as a writer moves them, so a
// connection open on the file reads its pages afresh.
void markWritten(QFile& file) {
    for (const qint64 offset : {24, 92}) {
        QVERIFY(file.seek(offset));
        QByteArray counter = file.read(4);
        // The counter is big-endian, so this is its lowest byte. There is no carry: 255 turns into
        // 0, which still differs from the old value, and a difference is what makes a connection
        // drop its cached pages.
        counter[3] = char(counter[3] + 1);
        QVERIFY(file.seek(offset));
        QCOMPARE(file.write(counter), 4);
    }
}

qint64 pageSizeOf(const QString& path) {
    return column(path, QStringLiteral("PRAGMA page_size;")).value(0).toLongLong();
}

} // namespace

void damageNewestNotesPage(const QString& path) {
    // Picks an inner page of the table's tree below the root, which has the path '/'. The last
    // path in order leads to the highest rowids, that is to the notes inserted last.
    const QStringList page = column(path, QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'notes' AND "
                                                         "pagetype = 'internal' AND path <> '/' ORDER BY path DESC "
                                                         "LIMIT 1;"));
    // A small table has no inner page besides its root. The file must be large enough, as one from
    // createLargeDatabase() can be, or the helper stops here.
    QCOMPARE(page.size(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Pages count from 1: with pages of 4096 bytes, page 5 starts at 16384.
    QVERIFY(file.seek((page.first().toLongLong() - 1) * pageSizeOf(path)));
    // Overwrites the start of the page, where its header is, so the notes below it can no longer
    // be reached through the tree, while the pages holding them are untouched.
    QCOMPARE(file.write(QByteArray(512, char(0xee))), 512);
    markWritten(file);
}

void damageFreePageList(const QString& path) {
    // Frees pages to have a list to damage. If too few notes are deleted to empty a page, the list
    // stays empty and the check on `trunk` fails.
    execute(path, {QStringLiteral("DELETE FROM notes WHERE rowid % 2 = 0;")});
    const qint64 pageSize = pageSizeOf(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The header's offset 32 holds the first page of the list, big-endian.
    QVERIFY(file.seek(32));
    const QByteArray first = file.read(4);
    // The casts to quint8 matter: a plain char may be negative and would spoil the higher bits.
    // Bytes 0, 0, 1, 2 give 258.
    const qint64 trunk = qint64(quint8(first[0])) << 24 | quint8(first[1]) << 16 | quint8(first[2]) << 8 |
                         quint8(first[3]);
    // 0 would mean an empty list, and page 1 holds the file's header, so neither can be a page of
    // the list.
    QVERIFY(trunk > 1);
    // The next list page and the count of free pages on this one, both past any page of the file.
    QVERIFY(file.seek((trunk - 1) * pageSize));
    QCOMPARE(file.write(QByteArray::fromHex("00ffffff00ffffff")), 8);
    markWritten(file);
}

// Hides the index from SQLite, changes a note and brings the index back. Its pages were not
// updated in between, so they still describe the note as it was, although each page is well-formed
// in itself.
void putListingIndexOutOfStep(const QString& path) {
    const QString indexRow = QStringLiteral(" FROM sqlite_schema WHERE name = 'notes_listing';");
    const QString root = column(path, QStringLiteral("SELECT rootpage") + indexRow).value(0);
    QString sql = column(path, QStringLiteral("SELECT sql") + indexRow).value(0);
    // Stops before anything is changed if the index does not exist: the root would then read as 0.
    QVERIFY(root.toLongLong() > 1);
    // The text goes into a quoted SQL literal below, where each single quote has to be doubled.
    sql.replace(QLatin1Char('\''), QLatin1String("''"));
    // Each step on a connection of its own, which reads the schema as the step before left it.
    execute(path, {QStringLiteral("PRAGMA writable_schema = ON; DELETE") + indexRow});
    // On this connection the table has no such index, so SQLite changes the row and leaves the
    // index pages alone.
    execute(path, {QStringLiteral("UPDATE notes SET created_at = '1999-01-01T00:00:00Z' "
                                  "WHERE rowid = (SELECT max(rowid) FROM notes);")});
    execute(path, {QStringLiteral("PRAGMA writable_schema = ON; INSERT INTO sqlite_schema "
                                  "VALUES ('index', 'notes_listing', 'notes', %1, '%2');")
                       .arg(root, sql)});
}

namespace {

// Either check answers with the single row "ok" or with a row for each problem; the first is
// enough to tell them apart.
QString firstAnswerOfCheck(const QString& path, const QString& pragma) {
    const QStringList found = column(path, pragma);
    return found.isEmpty() ? QStringLiteral("no answer") : found.first();
}

} // namespace

// The quicker check does not compare indexes with their tables, so it passes over what
// putListingIndexOutOfStep() does; integrityCheck() is the one that finds it.
QString quickCheck(const QString& path) { return firstAnswerOfCheck(path, QStringLiteral("PRAGMA quick_check;")); }

QString integrityCheck(const QString& path) {
    return firstAnswerOfCheck(path, QStringLiteral("PRAGMA integrity_check;"));
}

// A file that cannot be opened gives the same empty array as an empty one, so a comparison of two
// results should first make sure that there is something in them.
QByteArray fileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace StoreFixtures
