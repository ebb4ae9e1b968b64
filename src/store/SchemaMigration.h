#pragma once

#include <optional>

class QString;
class SQLiteConnection;

// Reads the schema version of a notes file and brings the file to the current
// one: creates the tables of an empty file, or runs the steps from an older
// version, in one transaction; replaces full-text triggers that earlier
// releases got wrong. Failures are logged, never thrown at the caller: a file
// that cannot be changed now keeps its version and is migrated at the next start.
class SchemaMigration {
public:
    explicit SchemaMigration(SQLiteConnection& db) : m_db(db) {}

    // 0 for an empty file, 1 for a file with notes but no version yet; none
    // when the file cannot be read at all (not a database, say).
    std::optional<int> version();
    // From version `from` (as version() read it) to `to`. A later version is left as it is.
    void bringUpToDate(int from, int to);

private:
    void setVersion(int version);
    // False, with nothing changed, when the file is locked by another writer.
    bool beginSchemaChange();
    // Rolls back what cannot be committed.
    void commitSchemaChange();
    void createSchema(int version);
    void migrateSchema(int from, int to);
    void runIgnoringFailure(const QString& sql);

    SQLiteConnection& m_db;
};
