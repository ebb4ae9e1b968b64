/*
 * Runs the schema migration against real SQLite files and checks both the version it reads and the
 * tables and rows it leaves behind. A case prepares the file with execute,
 * createHistoricalDatabase or plain bytes, opens its own SQLiteConnection for the migration, and
 * in the migrating cases reads the result back by path once that connection is gone. The cases
 * share a single path, so they rely on the file being removed between them.
 */
#include "StoreFixtures.h"

#include "store/SQLiteConnection.h"
#include "store/SQLiteManager.h"
#include "store/SchemaMigration.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace StoreFixtures;

// Reading a notes file's schema version and bringing the file to the current one.
class tst_SchemaMigration : public QObject {
    Q_OBJECT

    QString path() const { return m_dir.filePath("notes.sqlite"); }
    QTemporaryDir m_dir;

private slots:
    // Qt Test calls this after every test function and after every data row. Without it the second
    // row that creates a notes table would meet the one left by the row before.
    void cleanup() { QFile::remove(path()); }

    // The rows fix the rule for reading a version: a user_version that is set counts as it stands,
    // an unset one (0) means 1 if there is a notes table and 0 if there is none.
    void versionOfFile_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<int>("version");
        QTest::newRow("empty file") << QStringList{} << 0;
        QTest::newRow("other tables only") << QStringList{"CREATE TABLE other(x);"} << 0;
        QTest::newRow("notes without a version") << QStringList{"CREATE TABLE notes(id TEXT);"} << 1;
        QTest::newRow("version set") << QStringList{"CREATE TABLE notes(id TEXT);", "PRAGMA user_version = 5;"}
                                     << 5;
        // There is no notes table here, so 42 can only come from user_version itself.
        QTest::newRow("later version") << QStringList{"PRAGMA user_version = 42;"} << 42;
    }
    void versionOfFile() {
        QFETCH(QStringList, statements);
        QFETCH(int, version);
        execute(path(), statements);
        SQLiteConnection db(path());
        // The expected value is wrapped because version() gives an optional: a file at version 0
        // must stay distinct from one whose version cannot be read.
        QCOMPARE(SchemaMigration(db).version(), std::optional<int>(version));
    }

    void fileThatIsNoDatabaseHasNoVersion() {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // SQLite takes a zero-length file for an empty database, so the file needs content, and
        // content that does not start with the SQLite header.
        file.write(QByteArray(4096, 'x'));
        file.close();
        SQLiteConnection db(path());
        QCOMPARE(SchemaMigration(db).version(), std::nullopt);
    }

    void emptyFileGetsEveryTableAtTheVersion() {
        {
            // The block closes the connection before the checks below open the file by path, so
            // they see what was really stored.
            SQLiteConnection db(path());
            QVERIFY(SchemaMigration(db).bringUpToDate(0, SQLiteManager::schemaVersion));
        }
        QCOMPARE(column(path(), "PRAGMA user_version;"), QStringList{QString::number(SQLiteManager::schemaVersion)});
        // The names are listed one by one because an FTS5 table brings shadow tables of its own,
        // such as notes_fts_data, which would otherwise join the result.
        QCOMPARE(column(path(), "SELECT name FROM sqlite_master WHERE type IN ('table', 'index') AND name IN "
                                "('notes', 'notes_fts', 'notes_headings', 'notes_listing', 'notes_repairs') "
                                "ORDER BY name;"),
                 (QStringList{"notes", "notes_fts", "notes_headings", "notes_listing", "notes_repairs"}));
        // No repair has gone through the file yet: the first start runs them.
        QCOMPARE(column(path(), "SELECT count(*) FROM notes_repairs;"), QStringList{"0"});
        QCOMPARE(fullTextIntegrity(path()), QStringLiteral("ok"));
    }

    void olderFileMovesToTheVersionWithItsRows() {
        createHistoricalDatabase(path(), 2);
        {
            SQLiteConnection db(path());
            SchemaMigration migration(db);
            QCOMPARE(migration.version(), std::optional<int>(2));
            QVERIFY(migration.bringUpToDate(2, SQLiteManager::schemaVersion));
            QCOMPARE(migration.version(), std::optional<int>(SQLiteManager::schemaVersion));
        }
        QCOMPARE(fullTextIntegrity(path()), QStringLiteral("ok"));
        QCOMPARE(column(path(), "SELECT title FROM notes ORDER BY title;"),
                 (QStringList{"Alpha planning", "Beta review"}));
        // Two notes were in the file before the move and two heading rows are there after it, so
        // rows from before the table existed are covered too.
        QCOMPARE(column(path(), "SELECT count(*) FROM notes_headings;"), QStringList{"2"});
        QCOMPARE(column(path(), "SELECT count(*) FROM notes_repairs;"), QStringList{"0"});
    }

    // An object of the name a step creates is in the way: that step is undone
    // whole, the file keeps the version of the last step that went through,
    // and later steps do not run.
    void failedStepIsUndoneAndKeepsTheVersion_data() {
        QTest::addColumn<int>("fileVersion");
        QTest::addColumn<QString>("inTheWay");
        QTest::addColumn<int>("keptVersion");
        QTest::addColumn<QStringList>("objects");
        // notes_created_at must still be there: the "last step" row, which also starts at 7, ends
        // without it, so getting past this step removes that index and a failure must not.
        QTest::newRow("first step") << 7 << "CREATE INDEX notes_headings ON notes(title);" << 7
                                    << QStringList{"notes_created_at", "notes_fts", "notes_headings"};
        // The same index is in the way as in the row above, but the file starts at 2: the steps up
        // to 6 go through and stay, and only the one that needs the name is undone.
        QTest::newRow("after earlier steps") << 2 << "CREATE INDEX notes_headings ON notes(title);" << 6
                                             << QStringList{"notes_fts", "notes_headings"};
        // Here notes_headings and notes_listing are real results of the step that reached 8; only
        // the step after it fails.
        QTest::newRow("last step") << 7 << "CREATE INDEX notes_repairs ON notes(title);" << 8
                                   << QStringList{"notes_fts", "notes_headings", "notes_listing", "notes_repairs"};
        QTest::newRow("search table is a view") << 2 << "CREATE VIEW notes_fts AS SELECT title FROM notes;" << 2
                                                << QStringList{"notes_fts"};
    }
    void failedStepIsUndoneAndKeepsTheVersion() {
        QFETCH(int, fileVersion);
        QFETCH(QString, inTheWay);
        QFETCH(int, keptVersion);
        QFETCH(QStringList, objects);
        createHistoricalDatabase(path(), fileVersion);
        execute(path(), {inTheWay});
        // Taken after the obstacle is in place but before the migration, as the state an undone
        // step has to return to.
        const QStringList columnsBefore = column(path(), "SELECT name FROM pragma_table_info('notes');");
        {
            SQLiteConnection db(path());
            SchemaMigration migration(db);
            const auto brought = migration.bringUpToDate(fileVersion, SQLiteManager::schemaVersion);
            QVERIFY(!brought);
            // The wording ties the failure to the object in the way; a failure for some other
            // reason would not pass, and its description is printed.
            QVERIFY2(brought.error().description.contains(QStringLiteral("already")) ||
                         brought.error().description.contains(QStringLiteral("view")),
                     qPrintable(brought.error().description));
            // Read on the connection that has just failed; the same number is read again from the
            // closed file below.
            QCOMPARE(migration.version(), std::optional<int>(keptVersion));
            // Tried again, it fails again instead of taking the file for migrated.
            QVERIFY(!migration.bringUpToDate(keptVersion, SQLiteManager::schemaVersion));
        }
        QCOMPARE(column(path(), "PRAGMA user_version;"), QStringList{QString::number(keptVersion)});
        // In LIKE an underscore stands for exactly one character, so 'notes_%' passes over the
        // notes table itself, and 'notes_fts_%' drops the shadow tables but keeps notes_fts.
        QCOMPARE(column(path(), "SELECT name FROM sqlite_master WHERE name LIKE 'notes_%' AND type <> 'trigger' "
                                "AND name NOT LIKE 'notes_fts_%' ORDER BY name;"),
                 objects);
        // Only comparable when no step went through: from 2 to 6, for example, completed steps may
        // rightly have changed the columns.
        if (keptVersion == fileVersion)
            QCOMPARE(column(path(), "SELECT name FROM pragma_table_info('notes');"), columnsBefore);
        QCOMPARE(column(path(), "SELECT title FROM notes ORDER BY title;").first(), QStringLiteral("Alpha planning"));
    }

    // Files from before versions were counted may hold a column a step adds.
    void columnThatIsThereAlreadyIsKept() {
        createHistoricalDatabase(path(), 1);
        // SQLite refuses ADD COLUMN for a name that exists, so the migration has to get past this
        // column without adding it. The value 'kept' differs from the default '', which would show
        // up if the column were made anew.
        execute(path(), {"ALTER TABLE notes ADD COLUMN user_notes TEXT DEFAULT '';",
                         "UPDATE notes SET user_notes = 'kept' WHERE title = 'Beta review';"});
        {
            SQLiteConnection db(path());
            QVERIFY(SchemaMigration(db).bringUpToDate(1, SQLiteManager::schemaVersion));
        }
        QCOMPARE(column(path(), "PRAGMA user_version;"), QStringList{QString::number(SQLiteManager::schemaVersion)});
        QCOMPARE(column(path(), "SELECT user_notes FROM notes WHERE title = 'Beta review';"), QStringList{"kept"});
    }

    void laterVersionIsLeftAsItIs() {
        execute(path(), {"CREATE TABLE notes(id TEXT);", "PRAGMA user_version = 42;"});
        {
            SQLiteConnection db(path());
            // A file ahead of the target counts as success, not as an error, and must not be
            // lowered to the target.
            QVERIFY(SchemaMigration(db).bringUpToDate(42, SQLiteManager::schemaVersion));
        }
        QCOMPARE(column(path(), "PRAGMA user_version;"), QStringList{"42"});
        // The single entry is the notes table; its id has no key constraint, so SQLite adds no
        // index for it.
        QCOMPARE(column(path(), "SELECT count(*) FROM sqlite_master;"), QStringList{"1"});
    }
};

QTEST_GUILESS_MAIN(tst_SchemaMigration)
#include "tst_SchemaMigration.moc"
