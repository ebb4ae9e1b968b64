/*
 * Tests the SQLite store on files in a temporary folder, from creating and migrating them to
 * damage, locks and repairs. Each test gets a new folder, prepares a file there with the manager,
 * raw SQL or plain byte writes, and then opens a manager on it. Results are checked twice over:
 * through the manager's own answers, and past it through separate connections or a hash of the
 * whole file. Opening is where migrations run, so many tests close one manager and open another on
 * the same path to see what a restart does. Damage and failed migrations must leave the file as it
 * was, which the hash shows.
 */
#include "store/SQLiteManager.h"
#include "store/StoreRefusal.h"

#include "StoreFixtures.h"
#include "support/LoggedLines.h"
#include "support/TemporaryHome.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

using namespace StoreFixtures;

namespace {

// A hash of every byte of the file. Equal hashes before and after a step show that it wrote
// nothing new, which comparing rows could not.
QByteArray fileHash(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A failed search comes back as a single "error: ..." entry, so it cannot pass for a search that
// found nothing when the expected list is empty.
QStringList titlesFound(SQLiteManager& manager, const QString& query) {
    const auto results = manager.searchNotes(query, std::nullopt, true);
    if (!results)
        return {QStringLiteral("error: ") + results.error().description};
    QStringList titles;
    for (const auto& result : results.value())
        titles.append(result.note.title);
    return titles;
}

} // namespace

class tst_SQLiteManager : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;
    // Replaced before each test; dropping the old object removes its folder with the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Names a file that does not exist until a test or a manager creates it.
    QString path() const { return m_dir->filePath("notes.sqlite"); }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void defaultPathIsInDocuments() {
        QCOMPARE(SQLiteManager::defaultDatabasePath(), m_home.filePath("Documents/BrindleQuorum/notes.sqlite"));
        // Asking for the path has also created the folder, so a manager can create the file there.
        QVERIFY(QFileInfo(m_home.filePath("Documents/BrindleQuorum")).isDir());
    }

    // The listing reads a heading line in SQL; it must give the title a note
    // read whole gives.
    void listingGivesTheDisplayTitleOfTheWholeNote_data() {
        // No expected titles here: each row is compared with the title of the note read whole, so
        // SQL and C++ must agree even on odd input.
        QTest::addColumn<QString>("formattedNotes");
        QTest::newRow("no AI notes") << "";
        QTest::newRow("heading after empty lines") << "\n\n# Weekly sync  \nmore";
        QTest::newRow("heading alone") << "# Weekly sync";
        QTest::newRow("level two heading") << "\n\n## Weekly sync  \nmore";
        QTest::newRow("no space after sign") << "#Weekly sync\nmore";
        QTest::newRow("blank heading") << "#   \nmore";
        QTest::newRow("heading not first") << "intro\n# Weekly sync";
        QTest::newRow("spaces before the heading line") << "  \n# Weekly sync";
        QTest::newRow("carriage returns") << "\r\n# Weekly sync\r\nmore";
        // SQLite counts text in code points and QString in UTF-16 units, where the emoji takes
        // two. A position carried over from one to the other would cut this heading wrongly.
        QTest::newRow("letters beyond ASCII") << "\n# Réunion équipe 東京 😀\nmore";
    }
    void listingGivesTheDisplayTitleOfTheWholeNote() {
        QFETCH(QString, formattedNotes);
        SQLiteManager manager(path());
        // Gives the title only when exactly one note is listed and its long texts were left
        // unread. A listing that loads whole notes therefore fails the comparisons too.
        const auto listedTitle = [&] {
            const auto listed = manager.loadNoteListing();
            return listed.ok() && listed.value().size() == 1 && !listed.value().first().textsLoaded
                       ? listed.value().first().displayTitle()
                       : QStringLiteral("(not listed)");
        };
        auto note = makeNote("Stored title", "transcript", formattedNotes, "mine");
        QVERIFY(manager.saveNote(note).ok());
        QCOMPARE(listedTitle(), manager.loadAllNotes().value().first().displayTitle());

        // The listed heading follows the AI notes as they are rewritten, and a
        // write of the title alone keeps it.
        note.formattedNotes = QStringLiteral("# Earlier heading\nmore");
        QVERIFY(manager.updateNote(note).ok());
        QCOMPARE(listedTitle(), QStringLiteral("Earlier heading"));
        note.formattedNotes = formattedNotes;
        QVERIFY(manager.updateNote(note).ok());
        QCOMPARE(listedTitle(), manager.loadAllNotes().value().first().displayTitle());
        // This note comes from the listing and carries no texts. Writing it back must change the
        // title without emptying the AI notes, or the displayed title would change.
        auto listed = manager.loadNoteListing().value().first();
        listed.title = QStringLiteral("Renamed");
        QVERIFY(manager.updateNote(listed).ok());
        QCOMPARE(listedTitle(), manager.loadAllNotes().value().first().displayTitle());

        // A deleted note leaves no heading behind for a later row to take.
        QVERIFY(manager.deleteNote(note.id).ok());
        QCOMPARE(column(path(), "SELECT count(*) FROM notes_headings;"), QStringList{"0"});
        // SQLite numbers the first row of an emptied table from 1 again, so the new note can take
        // the rowid of the deleted one. It has no heading, so a leftover would show as its title.
        QVERIFY(manager.saveNote(makeNote("Next note", "transcript", "plain notes", "mine")).ok());
        QCOMPARE(listedTitle(), QStringLiteral("Next note"));
    }

    void newFileGetsTheCurrentSchema() {
        {
            SQLiteManager manager(path());
            QVERIFY(!manager.openProblem());
        }
        // Written as a number, where other tests use schemaVersion: raising the version must be
        // matched here and in the list of names below.
        QCOMPARE(column(path(), "PRAGMA user_version;"), QStringList{"9"});
        // Leaves out the tables FTS keeps for itself. The pattern asks for at least one character
        // after "notes_fts", so notes_fts itself stays in the list.
        QCOMPARE(column(path(), "SELECT name FROM sqlite_master WHERE type IN ('table','trigger') AND name NOT LIKE "
                                "'notes_fts_%' ORDER BY name;"),
                 (QStringList{"notes", "notes_ad", "notes_ai", "notes_au", "notes_fts", "notes_headings",
                              "notes_headings_ad", "notes_headings_ai", "notes_headings_au", "notes_repairs"}));
        QCOMPARE(fullTextIntegrity(path()), QStringLiteral("ok"));
    }

    void savedNoteReadsBackWithItsStoredForm() {
        SQLiteManager manager(path());
        auto note = makeNote("Design review", "we talked", "# Review\nok", "my notes");
        note.structuredTranscript = QStringLiteral("[{\"text\":\"we talked\"}]");
        note.totalMeetingTime = 754.5;
        note.recordingPath = QStringLiteral("/home/u/Documents/Recording_1");
        note.aiConversation = QStringLiteral("[]");
        // The 999 milliseconds are cut, not rounded up: the stored text below says 09:30:00.
        note.createdAt = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0, 999), Qt::UTC);
        // 10:00 at one hour ahead of UTC is stored as 09:00:00Z.
        note.updatedAt = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::OffsetFromUTC, 3600);
        QVERIFY(manager.saveNote(note).ok());

        // The id is stored in upper case and without braces. Later lookups compare with exactly
        // this text.
        QCOMPARE(column(path(), "SELECT id || ' ' || created_at || ' ' || updated_at FROM notes;"),
                 QStringList{note.id.toString(QUuid::WithoutBraces).toUpper() +
                             " 2024-05-01T09:30:00Z 2024-05-01T09:00:00Z"});
        const auto read = manager.getNote(note.id);
        QVERIFY(read.ok() && read.value().has_value());
        const Note& loaded = *read.value();
        QCOMPARE(loaded.title, note.title);
        QCOMPARE(loaded.rawTranscript, note.rawTranscript);
        QCOMPARE(loaded.formattedNotes, note.formattedNotes);
        QCOMPARE(loaded.userNotes, note.userNotes);
        QCOMPARE(loaded.structuredTranscript, note.structuredTranscript);
        QCOMPARE(loaded.totalMeetingTime, 754.5);
        QCOMPARE(loaded.recordingPath, note.recordingPath);
        QCOMPARE(loaded.createdAt, QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC));
        QCOMPARE(loaded.updatedAt, QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC));
        // An unknown id is a successful read with no note in it, not an error.
        QCOMPARE(manager.getNote(QUuid::createUuid()).value(), std::nullopt);
    }

    // Every column of the table is written from the note and read back into
    // it, and a change of some fields leaves the others as they were: a column
    // written but not read would be reset by every change of its note.
    void everyFieldSurvivesWritesAndChanges() {
        SQLiteManager manager(path());
        auto note = makeNote("Budget review", "we spoke", "# Budget\nnotes", "typed words",
                             QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC));
        note.structuredTranscript = QStringLiteral("[{\"text\":\"we spoke\"}]");
        note.totalMeetingTime = 754.5;
        note.recordingPath = QStringLiteral("/home/u/Documents/BrindleQuorum/Recording_1");
        note.aiConversation = QStringLiteral("[{\"role\":\"user\",\"content\":\"why?\"}]");
        note.updatedAt = note.createdAt.addSecs(90);
        QVERIFY(manager.saveNote(note).ok());

        // No column of the table is left empty or at its default.
        for (const auto& entry :
             column(path(), "SELECT name || '|' || ifnull(dflt_value, 'NULL') FROM pragma_table_info('notes');")) {
            // Each entry is the column's name, a bar and its default. The default is taken as all
            // that follows the first bar.
            const QString name = entry.section(QLatin1Char('|'), 0, 0);
            // quote() writes the value as an SQL literal, the same form in which the table info
            // gives the default, so the two can be compared as text.
            const QString stored = column(path(), QStringLiteral("SELECT quote(%1) FROM notes;").arg(name)).value(0);
            // A column added to the table later fails here until this test gives it a value of its
            // own, and so brings it into the comparisons below.
            QVERIFY2(stored != "NULL" && stored != "''" && stored != entry.section(QLatin1Char('|'), 1),
                     qPrintable(name + " holds " + stored));
        }
        // Reads the note from the store each time, so the comparisons see what was written and not
        // the object in memory.
        const auto storedNow = [&] {
            const auto read = manager.getNote(note.id);
            return read.ok() && read.value() ? storedFields(*read.value()) : QStringLiteral("(not read)");
        };
        QCOMPARE(storedNow(), storedFields(note));

        // Every field changed: all but the creation time are written, which stays.
        Note changed = note;
        changed.title = QStringLiteral("Budget review, second pass");
        changed.rawTranscript = QStringLiteral("we spoke again");
        changed.formattedNotes = QStringLiteral("# Budget\nmore notes");
        changed.userNotes = QStringLiteral("typed later");
        changed.structuredTranscript = QStringLiteral("[{\"text\":\"we spoke again\"}]");
        changed.totalMeetingTime = 900.25;
        changed.recordingPath = QStringLiteral("/home/u/Documents/BrindleQuorum/Recording_2");
        changed.aiConversation = QStringLiteral("[]");
        // A different creation time is handed in on purpose; the line after the update sets the
        // expected value back, as the update must ignore it.
        changed.createdAt = note.createdAt.addDays(1);
        changed.updatedAt = note.updatedAt.addSecs(60);
        QVERIFY(manager.updateNote(changed).ok());
        changed.createdAt = note.createdAt;
        QCOMPARE(storedNow(), storedFields(changed));

        // The note as read, with its title changed, keeps every other field.
        auto read = *manager.getNote(note.id).value();
        read.title = QStringLiteral("Renamed");
        QVERIFY(manager.updateNote(read).ok());
        changed.title = read.title;
        QCOMPARE(storedNow(), storedFields(changed));
    }

    void loadsNewestFirstAndReadsOddRows() {
        SQLiteManager manager(path());
        QVERIFY(manager.saveNote(makeNote("old", {}, {}, {}, QDateTime::currentDateTimeUtc().addDays(-2))).ok());
        QVERIFY(manager.saveNote(makeNote("new")).ok());
        // Written past the manager, which would not store such values: an id that is no UUID,
        // times that do not parse, and NULL in several columns.
        execute(path(), {"INSERT INTO notes (id, title, raw_transcript, formatted_notes, user_notes, "
                         "structured_transcript, recording_path, created_at, updated_at, total_meeting_time, "
                         "ai_conversation) VALUES ('not-a-uuid', 'odd', '', '', NULL, NULL, '', "
                         "'2020-01-01T00:00:00.500Z', '2020-01-01T00:00:00', NULL, NULL);"});
        const auto first = manager.loadAllNotes();
        QVERIFY(first.ok());
        QCOMPARE(first.value().size(), 3);
        QCOMPARE(first.value().at(0).title, QStringLiteral("new"));
        QCOMPARE(first.value().at(1).title, QStringLiteral("old"));
        // Last, because the order comes from the stored 2020 text, although its creation time
        // reads as now.
        const Note odd = first.value().at(2);
        QCOMPARE(odd.userNotes, QString());
        QCOMPARE(odd.structuredTranscript, QStringLiteral("{}"));
        QCOMPARE(odd.totalMeetingTime, 0.0);
        QCOMPARE(odd.aiConversation, QStringLiteral("[]"));
        // The stored time has fractional seconds, which the reader does not take, so the current
        // time stands in.
        QVERIFY(odd.createdAt.secsTo(QDateTime::currentDateTimeUtc()) < 60);
        QVERIFY(odd.updatedAt.secsTo(QDateTime::currentDateTimeUtc()) < 60);
        QVERIFY(!odd.id.isNull());
        // An id that cannot be read is replaced by a new one at every load, so such a row has no
        // lasting id to find it by.
        QVERIFY(odd.id != manager.loadAllNotes().value().at(2).id);
    }

    // Reading a UUID accepts either case, so the note loads. The deletion looks for the upper-case
    // text, which matches no row here, and reports that nothing was found.
    void lowerCaseIdLoadsButIsNotAddressable() {
        SQLiteManager manager(path());
        const auto id = QUuid::createUuid();
        execute(path(), {QStringLiteral("INSERT INTO notes (id, title, created_at, updated_at) VALUES ('%1', 'lower', "
                                        "'2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z');")
                             .arg(id.toString(QUuid::WithoutBraces).toLower())});
        QCOMPARE(manager.loadAllNotes().value().first().id, id);
        const auto deleted = manager.deleteNote(id);
        QVERIFY(!deleted.ok());
        QVERIFY(deleted.error().description.startsWith("SQLite error during note not found: "));
    }

    void failuresCarryTheirOperation() {
        SQLiteManager manager(path());
        const auto note = makeNote("once");
        QVERIFY(manager.saveNote(note).ok());
        // Saving inserts a row, so the same id a second time breaks the unique constraint instead
        // of replacing the note.
        const auto duplicate = manager.saveNote(note);
        QVERIFY(!duplicate.ok());
        QCOMPARE(duplicate.error(),
                 (Error{"SQLiteManager", SQLITE_CONSTRAINT,
                        "SQLite error during saving note: UNIQUE constraint failed: notes.id"}));

        // Deleting a note that is not there is an error, unlike the update further down.
        const auto missing = manager.deleteNote(QUuid::createUuid());
        QCOMPARE(missing.error().domain, QStringLiteral("SQLiteManager"));
        QVERIFY(missing.error().description.startsWith("SQLite error during note not found: "));

        auto stranger = makeNote("never saved");
        // Updating a note that was never saved succeeds and adds no row; the table still holds the
        // one title.
        QVERIFY(manager.updateNote(stranger).ok());
        QCOMPARE(column(path(), "SELECT title FROM notes;"), QStringList{"once"});
    }

    void saveWaitsOutAReaderOfAMoment() {
        SQLiteManager manager(path());
        QVERIFY(manager.saveNote(makeNote("before")).ok());
        // Another process in the middle of a read holds the file's shared lock
        // for 300 ms, across the moment the save commits.
        sqlite3* reader = nullptr;
        sqlite3_open(path().toUtf8().constData(), &reader);
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(reader, "SELECT title FROM notes;", -1, &rows, nullptr);
        // Stopping at the first row keeps the read open, and with it the shared lock, until the
        // statement is finalized.
        QCOMPARE(sqlite3_step(rows), SQLITE_ROW);
        // The thread takes over the reader's handles; this thread does not touch them again. The
        // save below has to wait in the meantime.
        std::thread finishRead([reader, rows] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sqlite3_finalize(rows);
            sqlite3_close(reader);
        });
        const auto saved = manager.saveNote(makeNote("during a read"));
        // Joined before the checks: a failing QVERIFY2 returns at once, and destroying a thread
        // that was not joined ends the whole program.
        finishRead.join();
        QVERIFY2(saved.ok(), qPrintable(saved.ok() ? QString() : saved.error().description));
        QCOMPARE(column(path(), "SELECT count(*) FROM notes;"), QStringList{"2"});
    }

    void updateFailsWhileAnotherWriterKeepsTheFile() {
        SQLiteManager manager(path());
        auto note = makeNote("before");
        QVERIFY(manager.saveNote(note).ok());
        sqlite3* other = nullptr;
        sqlite3_open(path().toUtf8().constData(), &other);
        // BEGIN IMMEDIATE takes the write lock at once, without changing anything, so the file is
        // held against writers but keeps its content.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE TRANSACTION", nullptr, nullptr, nullptr), SQLITE_OK);
        note.title = QStringLiteral("after");
        const auto blocked = manager.updateNote(note);
        // Released before the checks, so a failing one does not leave the lock behind.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QVERIFY(!blocked.ok());
        QCOMPARE(blocked.error().code, SQLITE_BUSY);
        // The update fails at the start of its transaction, before any column is written.
        QVERIFY(blocked.error().description.startsWith("SQLite error during starting transaction: "));
        // The same manager succeeds once the lock is gone: a busy file does not stop later writes
        // the way a damaged one does.
        QVERIFY(manager.updateNote(note).ok());
        QCOMPARE(column(path(), "SELECT title FROM notes;"), QStringList{"after"});
    }

    void migrationThatCannotCommitLeavesNoTransactionOpen() {
        createHistoricalDatabase(path(), 5);
        // A reader in another process keeps the migration from committing.
        sqlite3* reader = nullptr;
        sqlite3_open(path().toUtf8().constData(), &reader);
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(reader, "SELECT title FROM notes;", -1, &rows, nullptr);
        // The open read lets another connection prepare its changes but not commit them, as the
        // commit needs the file to itself.
        QCOMPARE(sqlite3_step(rows), SQLITE_ROW);
        // The migration runs inside this constructor, while the reader is still in the way.
        auto manager = std::make_unique<SQLiteManager>(path());
        sqlite3_finalize(rows);
        sqlite3_close(reader);
        // Still 5: the steps and the version number were undone together, so the next start begins
        // again from a whole version 5 file.
        QCOMPARE(column(path(), "PRAGMA user_version;"), QStringList{"5"});

        // A write now either fails or is in the file, never held back in a
        // transaction that closing the connection drops.
        const auto saved = manager->saveNote(makeNote("Written later"));
        QVERIFY(!saved.ok() || column(path(), "SELECT title FROM notes;").contains("Written later"));

        // The new manager is built before the old one is destroyed. A transaction left open by the
        // old one would get in the way of this migration too.
        manager = std::make_unique<SQLiteManager>(path());
        QCOMPARE(column(path(), "PRAGMA user_version;"), QStringList{QString::number(SQLiteManager::schemaVersion)});
        QVERIFY(manager->saveNote(makeNote("Written after the migration")).ok());
        QVERIFY(column(path(), "SELECT title FROM notes;").contains("Written after the migration"));
    }

    void historicalFilesMigrateWithEveryRow_data() {
        QTest::addColumn<int>("version");
        for (int version = 1; version <= 7; ++version)
            QTest::addRow("version %d", version) << version;
    }
    void historicalFilesMigrateWithEveryRow() {
        QFETCH(int, version);
        // Makes the file in the form of that version; opening it below then runs each step from
        // there to the current one.
        createHistoricalDatabase(path(), version);
        SQLiteManager manager(path());
        QCOMPARE(column(path(), "PRAGMA user_version;"), QStringList{QString::number(SQLiteManager::schemaVersion)});
        QCOMPARE(fullTextIntegrity(path()), QStringLiteral("ok"));
        // The list reads its order and columns from one index, not from a sort of whole rows.
        QCOMPARE(column(path(), "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'notes' AND "
                                "name NOT LIKE 'sqlite_autoindex_%';"),
                 QStringList{"notes_listing"});
        // Headings of the rows already there are listed too.
        QStringList listedTitles;
        const auto listing = manager.loadNoteListing();
        QVERIFY(listing.ok());
        for (const auto& listed : listing.value())
            listedTitles.append(listed.displayTitle());
        // The files hold the third note from version 3 on. "Alpha" comes from the heading in the
        // AI notes, while the stored title is "Alpha planning"; the other two show their stored
        // titles.
        QCOMPARE(listedTitles, version >= 3 ? (QStringList{"Gamma retro", "Beta review", "Alpha"})
                                            : (QStringList{"Beta review", "Alpha"}));

        const auto loaded = manager.loadAllNotes();
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.value().size(), version >= 3 ? 3 : 2);
        const Note alpha = *manager.getNote(QUuid("11111111-1111-1111-1111-111111111111")).value();
        QCOMPARE(alpha.title, QStringLiteral("Alpha planning"));
        QCOMPARE(alpha.rawTranscript, QStringLiteral("we planned the alpha launch"));
        QCOMPARE(alpha.formattedNotes, QStringLiteral("# Alpha\nnotes"));
        QCOMPARE(alpha.recordingPath, QStringLiteral("/tmp/rec-a"));
        QCOMPARE(alpha.createdAt, QDateTime(QDate(2023, 1, 2), QTime(10, 0), Qt::UTC));
        QCOMPARE(alpha.updatedAt, QDateTime(QDate(2023, 1, 2), QTime(11, 0), Qt::UTC));
        // Four quoted values in a row: '' then '{}' then 0.0 then '[]'. Columns an old version
        // lacked must hold these defaults, as a NULL would show up as the word NULL.
        QCOMPARE(column(path(), "SELECT quote(user_notes) || quote(structured_transcript) || "
                                "quote(total_meeting_time) || quote(ai_conversation) FROM notes WHERE title = "
                                "'Alpha planning';"),
                 QStringList{"'''{}'0.0'[]'"});

        // The index follows every later change.
        QCOMPARE(titlesFound(manager, "alpha"), QStringList{"Alpha planning"});
        // Adding, renaming and deleting each pass through a different trigger, so the index is
        // checked after each of them.
        auto added = makeNote("Delta kickoff", "delta words");
        QVERIFY(manager.saveNote(added).ok());
        QCOMPARE(fullTextIntegrity(path()), QStringLiteral("ok"));
        auto beta = *manager.getNote(QUuid("22222222-2222-2222-2222-222222222222")).value();
        beta.title = QStringLiteral("Renamed sync");
        QVERIFY(manager.updateNote(beta).ok());
        QCOMPARE(fullTextIntegrity(path()), QStringLiteral("ok"));
        // Limited to the title column: the old title must no longer be found there, whatever the
        // other texts contain.
        QCOMPARE(titlesFound(manager, "title:beta"), QStringList{});
        QCOMPARE(titlesFound(manager, "renamed"), QStringList{"Renamed sync"});
        QVERIFY(manager.deleteNote(alpha.id).ok());
        QCOMPARE(fullTextIntegrity(path()), QStringLiteral("ok"));
        QCOMPARE(titlesFound(manager, "alpha"), QStringList{});
        QCOMPARE(titlesFound(manager, "delta"), QStringList{"Delta kickoff"});
        QCOMPARE(manager.checkIntegrity(), QStringLiteral("ok"));
    }

    void indexBrokenByEarlierReleaseIsRebuiltOnce() {
        createHistoricalDatabase(path(), 6);
        // What the earlier triggers did to the index: after this delete every
        // search failed, and a rename left the old title findable.
        execute(path(), {"DELETE FROM notes WHERE title = 'Beta review';",
                         "UPDATE notes SET title = 'Omega planning' WHERE title = 'Gamma retro';"});
        // Makes sure the index really is broken before the manager opens the file; otherwise the
        // "ok" below would prove no rebuild.
        QVERIFY(fullTextIntegrity(path()) != QStringLiteral("ok"));
        {
            SQLiteManager manager(path());
            QCOMPARE(fullTextIntegrity(path()), QStringLiteral("ok"));
            QCOMPARE(titlesFound(manager, "beta"), QStringList{});
            QCOMPARE(titlesFound(manager, "gamma"), QStringList{"Omega planning"}); // still in its transcript
            QCOMPARE(titlesFound(manager, "title:gamma"), QStringList{});
            QCOMPARE(titlesFound(manager, "omega"), QStringList{"Omega planning"});
        }
        // The current triggers name the rowid. The test of a later version uses the missing word
        // to tell that old triggers were left alone.
        QVERIFY(column(path(), "SELECT sql FROM sqlite_master WHERE name = 'notes_ai';").first().contains("new.rowid"));
        // Current triggers are recognised: a second open rebuilds nothing.
        const auto before = fileHash(path());
        { SQLiteManager again(path()); }
        QCOMPARE(fileHash(path()), before);
    }

    void laterVersionIsLeftUntouched() {
        createHistoricalDatabase(path(), 6);
        // One above the current version 9. When the schema reaches 10, this number has to rise
        // too, or the file would no longer be a later one.
        execute(path(), {"PRAGMA user_version = 10;"});
        const auto before = fileHash(path());
        {
            SQLiteManager manager(path());
            // A file from a later version can still be read, and the three meetings are there.
            QCOMPARE(manager.loadAllNotes().value().size(), 3);
        }
        QCOMPARE(fileHash(path()), before);
        // The triggers are still the old ones: neither a migration nor the rebuild of the index
        // touched this file.
        QVERIFY(!column(path(), "SELECT sql FROM sqlite_master WHERE name = 'notes_ai';").first().contains("rowid"));
    }

    void fileThatIsNoDatabaseIsNeverOverwritten() {
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("These are my meeting notes, not a database.\n").repeated(100));
        }
        const auto before = fileHash(path());
        {
            SQLiteManager manager(path());
            // Said for the user, with where the file is; never taken for an empty store.
            QVERIFY(manager.openProblem());
            // SQLite looks at the header when it first reads the file, so a wrong file is found by
            // reading during the opening, not by the open call itself.
            QCOMPARE(manager.openProblem()->code, SQLITE_NOTADB);
            QVERIFY(manager.openProblem()->description.contains(QStringLiteral("is damaged")));
            QVERIFY(manager.openProblem()->description.contains(path()));
            const auto loaded = manager.loadAllNotes();
            QVERIFY(!loaded.ok());
            // The operations keep SQLite's words behind the name of the step that failed; the
            // sentence for the user is in openProblem alone.
            QCOMPARE(loaded.error(), (Error{"SQLiteManager", SQLITE_NOTADB,
                                            "SQLite error during preparing select statement: file is not a database"}));
            QCOMPARE(manager.saveNote(makeNote("x")).error().description,
                     QStringLiteral("SQLite error during preparing save statement: file is not a database"));
            QCOMPARE(manager.searchNotes("x", std::nullopt, false).error().description,
                     QStringLiteral("SQLite error during preparing search statement: file is not a database"));
            QCOMPARE(manager.checkIntegrity(), QStringLiteral("Error preparing integrity_check: file is not a database"));
            // Called on the unusable file as well: the repair gives no result, so the hash below
            // is what shows that it left the file alone.
            manager.repairShiftedColumns();
        }
        QCOMPARE(fileHash(path()), before);
    }

    void damagedFileIsAnErrorNotFewerNotes() {
        const auto note = makeNote("Kept");
        {
            SQLiteManager manager(path());
            QVERIFY(manager.saveNote(note));
        }
        // Page 1 (header and schema) stays sound; every table page behind it is wiped.
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Relies on SQLite's usual page size of 4096 bytes; the size check that follows makes
            // sure there is a second page to wipe.
            const qint64 pageSize = 4096;
            QVERIFY(file.size() > pageSize);
            QVERIFY(file.seek(pageSize));
            // Overwrites from page 2 to the end with zeros and keeps the length, so the file is
            // damaged and not cut short.
            QVERIFY(file.write(QByteArray(file.size() - pageSize, '\0')) > 0);
        }
        SQLiteManager manager(path());
        const auto loaded = manager.loadAllNotes();
        // The loading must report the damage instead of returning an empty or shorter list, which
        // would look like lost meetings.
        QCOMPARE(loaded.error(), (Error{"SQLiteManager", SQLITE_CORRUPT,
                                        "SQLite error during loading notes: database disk image is malformed"}));
        QCOMPARE(manager.getNote(note.id).error().description,
                 QStringLiteral("SQLite error during loading note: database disk image is malformed"));
    }

    // Its header and schema are sound: opening reads them alone and finds nothing.
    void damagedPageIsFoundByTheCheckAndNothingMoreIsWritten() {
        // The ids run from the oldest meeting to the newest: the first is used below for a row on
        // a sound page, the last in a later test for one on the damaged page.
        const auto ids = createLargeDatabase(path(), 700);
        damageNewestNotesPage(path());
        // Confirms with a separate check that the damage is really there before the manager is
        // asked about it.
        QVERIFY(quickCheck(path()) != QLatin1String("ok"));
        const auto before = fileHash(path());
        SQLiteManager manager(path());
        QVERIFY(!manager.openProblem());
        const auto checked = manager.checkForDamage();
        QVERIFY(!checked);
        const Error& found = checked.error();
        QCOMPARE(found.code, SQLITE_CORRUPT);
        QVERIFY2(found.description.contains(path()) && found.description.contains(QStringLiteral("is damaged")) &&
                     found.description.contains(QStringLiteral("Move it aside or restore it from a backup")),
                 qPrintable(found.description));
        // The oldest meeting lies behind a sound page: only the refusal keeps it from being written.
        const auto deleted = manager.deleteNote(ids.first());
        // The text after the colon is the store's own, not SQLite's: the deletion was refused
        // before SQLite could carry it out.
        QCOMPARE(deleted.error(), (Error{"SQLiteManager", SQLITE_CORRUPT,
                                         "SQLite error during deleting note: the notes database is damaged"}));
        // Saving is refused in the same way, and StoreRefusal still recognises the error and finds
        // the cause to show the user.
        QCOMPARE(StoreRefusal::of(manager.saveNote(makeNote("After the check")).error())->cause,
                 QStringLiteral("the notes database is damaged"));
        manager.repairShiftedColumns();
        QCOMPARE(fileHash(path()), before);
        // What can still be read is read.
        QCOMPARE(manager.loadNoteListing().value().size(), ids.size() + 1);
    }

    // Another program's lock, which keeps every reader out, shows whether the
    // check reads the file: it does only when someone has written the file
    // since the check last found it sound, even a writer that leaves the same
    // bytes and sets the time of last write back.
    void theCheckReadsTheFileAgainOnlyOnceItHasBeenWritten_data() {
        QTest::addColumn<bool>("bySQLite");
        QTest::newRow("a meeting saved by another program") << true;
        QTest::newRow("the same bytes written in place, the time of last write set back") << false;
    }
    void theCheckReadsTheFileAgainOnlyOnceItHasBeenWritten() {
        QFETCH(bool, bySQLite);
        createLargeDatabase(path(), 700);
        SQLiteManager manager(path());
        // Holds the file exclusively during one check. A check that reads the file gets
        // SQLITE_BUSY; one that relies on its last result succeeds without touching the content.
        const auto checkWhileLocked = [&] {
            sqlite3* other = nullptr;
            sqlite3_open(path().toUtf8().constData(), &other);
            const bool locked = sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK;
            auto checked = manager.checkForDamage();
            // Closing the connection rolls the transaction back and frees the file.
            sqlite3_close(other);
            // If the lock could not be taken, the result is an error with code 0. That fits
            // neither expected outcome, so the test cannot pass by accident.
            return locked ? checked : Result<void>(Error{"test", 0, "the file could not be locked"});
        };
        // The first check reads the file and remembers that it was sound; the second, under the
        // lock, passes because nothing was written since.
        QVERIFY(manager.checkForDamage());
        QVERIFY(checkWhileLocked());

        if (bySQLite) {
            QVERIFY(SQLiteManager(path()).saveNote(makeNote("Written by another program")));
        } else {
            // The times are noted before the write, so the time of last write can be put back
            // afterwards.
            struct stat written {};
            QCOMPARE(::stat(path().toUtf8().constData(), &written), 0);
            QFile file(path());
            QVERIFY(file.open(QIODevice::ReadWrite));
            const QByteArray page = file.read(4096);
            QVERIFY(file.seek(0));
            // The same 4096 bytes go back to the same place, so neither the content nor the size
            // gives the write away.
            QCOMPARE(file.write(page), page.size());
            // Closed first: closing writes out what is still buffered, which would renew the time
            // of last write if it came after the reset.
            file.close();
            // The first entry is the access time, which is left alone, the second the old time of
            // last write. The kernel still moves the status change time, which utimensat cannot
            // set.
            const timespec times[] = {{0, UTIME_OMIT}, written.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, path().toUtf8().constData(), times, 0), 0);
        }
        // Busy means the check tried to read the file again, so it noticed the write.
        QCOMPARE(checkWhileLocked().error().code, SQLITE_BUSY);
        // Without the lock the new reading finds the file sound. That result is remembered, so the
        // locked check after it passes again.
        QVERIFY(manager.checkForDamage());
        QVERIFY(checkWhileLocked());
    }

    void damageMetByTheWayStopsTheLaterWrites_data() {
        QTest::addColumn<bool>("byAWrite");
        QTest::newRow("a write") << true;
        QTest::newRow("a read") << false;
    }
    void damageMetByTheWayStopsTheLaterWrites() {
        QFETCH(bool, byAWrite);
        const auto ids = createLargeDatabase(path(), 700);
        damageNewestNotesPage(path());
        const auto before = fileHash(path());
        SQLiteManager manager(path());
        // A new meeting goes behind the newest, through the damaged page; the newest is read through it.
        const auto met = byAWrite ? manager.saveNote(makeNote("New meeting"))
                                  : Result<void>(manager.getNote(ids.last()).error());
        QCOMPARE(met.error().code, SQLITE_CORRUPT);
        QCOMPARE(StoreRefusal::of(met.error())->cause, QStringLiteral("the notes database is damaged"));
        // The oldest meeting could still be deleted as far as SQLite is concerned. The refusal
        // shows that damage met once, even by a read, closes the file for later writes.
        QCOMPARE(manager.deleteNote(ids.first()).error(),
                 (Error{"SQLiteManager", SQLITE_CORRUPT, "SQLite error during deleting note: the notes database is damaged"}));
        // The write that met the damage has left nothing behind either.
        QCOMPARE(fileHash(path()), before);
    }

    void fileThatCannotBeBroughtUpToDateIsToldAndNeverWritten() {
        createHistoricalDatabase(path(), 7);
        // Tables and indexes share one set of names in SQLite, so this index takes the name under
        // which the migration has to create its table.
        execute(path(), {"CREATE INDEX notes_headings ON notes(title);"});
        const auto before = fileHash(path());
        {
            SQLiteManager manager(path());
            QVERIFY(manager.openProblem());
            const QString told = manager.openProblem()->description;
            QVERIFY2(told.contains(path()) && told.contains(QStringLiteral("move the file aside or restore it from a backup")),
                     qPrintable(told));
            QVERIFY(!manager.saveNote(makeNote("New meeting")));
            // This id is one the old file does hold, so the failure comes from the refusal and not
            // from a missing note.
            QVERIFY(!manager.deleteNote(QUuid(QStringLiteral("11111111-1111-1111-1111-111111111111"))));
            manager.repairShiftedColumns();
        }
        QCOMPARE(fileHash(path()), before);
        // Still at 7, so a start after the index has been removed can try the migration again.
        QCOMPARE(column(path(), "PRAGMA user_version;"), QStringList{"7"});
    }

    // Each way a file fails at its opening is told in the user's words, with the
    // file and what to do; SQLite's own message is in the log and nowhere else,
    // also not once the list's error or a refused start repeats it.
    void openProblemsAreToldInTheUsersWords_data() {
        // kind picks how the file is spoiled, sqliteSaid is the raw message that may appear in the
        // log alone, and told is a part of the sentence for the user.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sqliteSaid");
        QTest::addColumn<QString>("told");
        QTest::newRow("not a database") << "garbage" << "file is not a database" << "is damaged and can't be read";
        QTest::newRow("cannot be opened") << "blocked" << "unable to open database file" << "can't be opened";
        QTest::newRow("a step meets an index in the way")
            << "in the way" << "already an index named notes_headings"
            << "could not be brought up to date for this version of BrindleQuorum, so";
        QTest::newRow("a step meets another program's write")
            << "locked" << "database is locked"
            << "because another program is using it, so meetings can't be saved in it. It was left as it was, and "
               "nothing more is written to it. Close any other program that uses the file, then restart";
    }
    void openProblemsAreToldInTheUsersWords() {
        QFETCH(QString, kind);
        QFETCH(QString, sqliteSaid);
        QFETCH(QString, told);
        QString file = path();
        sqlite3* other = nullptr;
        if (kind == "garbage") {
            QFile garbage(file);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray("Not a database at all.\n").repeated(200));
        } else if (kind == "blocked") {
            // An ordinary file stands where a folder is needed, so no file below it can be opened
            // or created.
            QFile blocker(m_dir->filePath("not-a-folder"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            file = m_dir->filePath("not-a-folder/notes.sqlite");
        } else if (kind == "in the way") {
            createHistoricalDatabase(file, 7);
            execute(file, {"CREATE INDEX notes_headings ON notes(title);"});
        } else {
            // Needs a migration, and another connection holds the write lock while the manager is
            // being built, so the first step cannot start writing.
            createHistoricalDatabase(file, 7);
            sqlite3_open(file.toUtf8().constData(), &other);
            QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE TRANSACTION", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        // Set up before the manager, because the messages looked for are logged while it opens the
        // file.
        LoggedLines logged;
        SQLiteManager manager(file);
        // The constructor has had its one try by now; the lock is given back before any check can
        // return early.
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        QVERIFY(manager.openProblem());
        const QString said = manager.openProblem()->description;
        QVERIFY2(said.startsWith(QStringLiteral("The notes database at ") + file + QLatin1Char(' ')), qPrintable(said));
        QVERIFY2(said.contains(told), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("restart BrindleQuorum")), qPrintable(said));
        // Looks for the raw message and for the prefix the operations use, as either would show
        // the user words meant for the log.
        QVERIFY2(!said.contains(sqliteSaid) && !said.contains(QStringLiteral("SQLite error")), qPrintable(said));
        QVERIFY2(logged.contains(sqliteSaid), logged.lines().join('\n').constData());
        // The list's error shows it as it is written, or the refusal it means.
        const QString listed = StoreRefusal::describe(*manager.openProblem());
        // The list shows the sentence as it stands unless the error is one StoreRefusal knows;
        // then its own advice may take the place of it.
        QVERIFY2(listed == said || StoreRefusal::of(manager.openProblem()), qPrintable(listed));
        QVERIFY2(!listed.contains(sqliteSaid), qPrintable(listed));
    }

    void fileThatCannotBeOpenedFailsEveryOperation() {
        QFile blocker(m_dir->filePath("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // The constructor does not throw on a path it cannot open; the manager exists, and each
        // operation then returns the failure.
        SQLiteManager manager(m_dir->filePath("not-a-folder/notes.sqlite"));
        QCOMPARE(manager.openProblem()->code, SQLITE_CANTOPEN);
        QVERIFY(manager.openProblem()->description.contains(m_dir->filePath("not-a-folder/notes.sqlite")));
        const auto loaded = manager.loadAllNotes();
        QCOMPARE(loaded.error(), (Error{"SQLiteManager", SQLITE_CANTOPEN,
                                        "SQLite error during preparing select statement: unable to open database file"}));
        QCOMPARE(manager.deleteNote(QUuid::createUuid()).error().description,
                 QStringLiteral("SQLite error during preparing delete statement: unable to open database file"));
        QVERIFY(manager.checkIntegrity().startsWith("Error preparing integrity_check: "));
    }

    void repairShiftedColumns_data() {
        QTest::addColumn<QString>("userNotes");
        QTest::addColumn<QString>("recordingPath");
        QTest::addColumn<QString>("expectedUserNotes");
        QTest::addColumn<QString>("expectedRecordingPath");
        QTest::addColumn<bool>("touchesUpdatedAt");
        const QString container = "/Users/ana/Library/Containers/app/Data/Recording_1";
        // The notes hold a path and the path column holds a time, so the two were stored one place
        // off. The path moves back, the notes become empty, and updated_at is touched as well.
        QTest::newRow("path and time swapped") << container << "2024-05-01T09:30:00Z" << "" << container << true;
        // The path is already in its place, so just the copy in the notes is removed and
        // updated_at stays.
        QTest::newRow("same path twice") << "/rec/1" << "/rec/1" << "" << "/rec/1" << false;
        // There is no path in the row to move back, so nothing is made up for it and the row stays
        // as it is.
        QTest::newRow("time without notes gets no foreign path") << "" << "2024-05-01T09:30:00Z" << "" << "" << false;
        // The notes are no path, so they are taken as the user's own text and kept, even with a
        // time beside them.
        QTest::newRow("time beside real notes") << "my notes" << "2024-05-01T09:30:00Z" << "my notes"
                                                << "2024-05-01T09:30:00Z" << false;
        QTest::newRow("sound row") << "notes" << "/rec/2" << "notes" << "/rec/2" << false;
    }
    void repairShiftedColumns() {
        QFETCH(QString, userNotes);
        QFETCH(QString, recordingPath);
        QFETCH(QString, expectedUserNotes);
        QFETCH(QString, expectedRecordingPath);
        QFETCH(bool, touchesUpdatedAt);
        SQLiteManager manager(path());
        auto note = makeNote("row", {}, {}, userNotes, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
        note.recordingPath = recordingPath;
        QVERIFY(manager.saveNote(note).ok());

        manager.repairShiftedColumns();
        const Note repaired = *manager.getNote(note.id).value();
        QCOMPARE(repaired.userNotes, expectedUserNotes);
        QCOMPARE(repaired.recordingPath, expectedRecordingPath);
        QCOMPARE(repaired.updatedAt != note.updatedAt, touchesUpdatedAt);

        // A second pass must find nothing left to do, down to the last byte of the file.
        const auto before = fileHash(path());
        manager.repairShiftedColumns();
        QCOMPARE(fileHash(path()), before);
        // The repair changes the notes text, which is searchable, so the index has to follow it.
        QCOMPARE(fullTextIntegrity(path()), QStringLiteral("ok"));
    }

    void theRepairGoesThroughAFileOnce_data() {
        QTest::addColumn<int>("version");
        QTest::newRow("made by this version") << SQLiteManager::schemaVersion;
        QTest::newRow("left by version 8") << 8;
        QTest::newRow("left by version 6") << 6;
        QTest::newRow("left by version 2") << 2;
    }
    // The pass reads every row through its texts' pages, so a file it has once
    // gone through is not read again at later starts; a file of an earlier
    // version is gone through once more.
    void theRepairGoesThroughAFileOnce() {
        QFETCH(int, version);
        // A version 8 file is made from a current one by taking away the table of repairs. Older
        // versions come from the historical fixture, and for the current version the manager below
        // creates the file.
        if (version == 8) {
            { SQLiteManager made(path()); }
            // What version 9 added to a version 8 file.
            execute(path(), {"DROP TABLE notes_repairs;", "PRAGMA user_version = 8;"});
        } else if (version < SQLiteManager::schemaVersion) {
            createHistoricalDatabase(path(), version);
        }
        // The same path in both columns is the plainest shifted row: the repair has to empty
        // user_notes and leave the path.
        const QString shifted = QStringLiteral(
            "INSERT INTO notes (id, title, user_notes, recording_path, created_at, updated_at) VALUES "
            "('44444444-4444-4444-4444-444444444444', 'Shifted', '/rec/4', '/rec/4', '2023-01-05T10:00:00Z', "
            "'2023-01-05T10:00:00Z');");
        const QString shiftedUserNotes = QStringLiteral("SELECT user_notes FROM notes WHERE title = 'Shifted';");
        {
            SQLiteManager manager(path());
            // Inserted after the opening, when the migrations have run, so it is the call to the
            // repair that meets this row.
            execute(path(), {shifted});
            manager.repairShiftedColumns();
        }
        QCOMPARE(column(path(), shiftedUserNotes), QStringList{""});
        // The finished pass is recorded by name, and this record is what makes later starts skip
        // it.
        QCOMPARE(column(path(), "SELECT name FROM notes_repairs;"), QStringList{"shifted_columns"});

        // Shifted again behind the store's back: no later start reads the rows for it.
        execute(path(), {"UPDATE notes SET user_notes = recording_path WHERE title = 'Shifted';"});
        const auto before = fileHash(path());
        {
            SQLiteManager again(path());
            again.repairShiftedColumns();
        }
        QCOMPARE(fileHash(path()), before);
        // Still shifted, which shows that the second start skipped the pass, where the hash alone
        // would show that nothing was written.
        QCOMPARE(column(path(), shiftedUserNotes), QStringList{"/rec/4"});
    }

    // A file whose record of repairs is gone runs the pass at every start, as
    // files did before they had one.
    void withoutARecordTheRepairRunsAtEveryStart() {
        { SQLiteManager made(path()); }
        // The version number stays at the current one, so opening the file runs no migration that
        // would bring the table back.
        execute(path(), {"DROP TABLE notes_repairs;",
                         "INSERT INTO notes (id, title, recording_path) VALUES "
                         "('55555555-5555-5555-5555-555555555555', 'Shifted', '/rec/5');"});
        for (int start = 0; start < 2; ++start) {
            // Shifts the row again before each start. Had the first start recorded its pass, the
            // second would skip the repair and the comparison would find "/rec/5" in the notes.
            execute(path(), {"UPDATE notes SET user_notes = recording_path;"});
            SQLiteManager manager(path());
            manager.repairShiftedColumns();
            QCOMPARE(column(path(), "SELECT user_notes FROM notes;"), QStringList{""});
        }
    }
};

// No GUI is needed; the core application is enough for the temporary files, the log and the thread
// used here.
QTEST_GUILESS_MAIN(tst_SQLiteManager)
#include "tst_SQLiteManager.moc"
