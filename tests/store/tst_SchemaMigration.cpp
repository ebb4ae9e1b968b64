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
    void cleanup() { QFile::remove(path()); }

    void versionOfFile_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<int>("version");
        QTest::newRow("empty file") << QStringList{} << 0;
        QTest::newRow("other tables only") << QStringList{"CREATE TABLE other(x);"} << 0;
        QTest::newRow("notes without a version") << QStringList{"CREATE TABLE notes(id TEXT);"} << 1;
        QTest::newRow("version set") << QStringList{"CREATE TABLE notes(id TEXT);", "PRAGMA user_version = 5;"}
                                     << 5;
        QTest::newRow("later version") << QStringList{"PRAGMA user_version = 42;"} << 42;
    }
    void versionOfFile() {
        QFETCH(QStringList, statements);
        QFETCH(int, version);
        execute(path(), statements);
        SQLiteConnection db(path());
        QCOMPARE(SchemaMigration(db).version(), std::optional<int>(version));
    }

    void fileThatIsNoDatabaseHasNoVersion() {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        SQLiteConnection db(path());
        QCOMPARE(SchemaMigration(db).version(), std::nullopt);
    }

    void emptyFileGetsEveryTableAtTheVersion() {
        {
            SQLiteConnection db(path());
            SchemaMigration(db).bringUpToDate(0, SQLiteManager::schemaVersion);
        }
        QCOMPARE(column(path(), "PRAGMA user_version;"), QStringList{QString::number(SQLiteManager::schemaVersion)});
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
            migration.bringUpToDate(2, SQLiteManager::schemaVersion);
            QCOMPARE(migration.version(), std::optional<int>(SQLiteManager::schemaVersion));
        }
        QCOMPARE(fullTextIntegrity(path()), QStringLiteral("ok"));
        QCOMPARE(column(path(), "SELECT title FROM notes ORDER BY title;"),
                 (QStringList{"Alpha planning", "Beta review"}));
        QCOMPARE(column(path(), "SELECT count(*) FROM notes_headings;"), QStringList{"2"});
        QCOMPARE(column(path(), "SELECT count(*) FROM notes_repairs;"), QStringList{"0"});
    }

    void laterVersionIsLeftAsItIs() {
        execute(path(), {"CREATE TABLE notes(id TEXT);", "PRAGMA user_version = 42;"});
        {
            SQLiteConnection db(path());
            SchemaMigration(db).bringUpToDate(42, SQLiteManager::schemaVersion);
        }
        QCOMPARE(column(path(), "PRAGMA user_version;"), QStringList{"42"});
        QCOMPARE(column(path(), "SELECT count(*) FROM sqlite_master;"), QStringList{"1"});
    }
};

QTEST_GUILESS_MAIN(tst_SchemaMigration)
#include "tst_SchemaMigration.moc"
