#pragma once

#include "platform/Error.h"

#include <optional>

class QString;
class SQLiteConnection;

// Reads the schema version of a notes file and brings the file to the current
// one: creates the tables of an empty file in one transaction, or runs the
// steps from an older version, each step with its version in a transaction of
// its own; replaces full-text triggers that earlier releases got wrong.
//
// A step that fails (the file is locked, an object of the same name is in the
// way, the disk is full) is rolled back: the file keeps the version and content
// of the last step that went through, and no later step runs. The next start
// tries again from there.
class SchemaMigration {
public:
    explicit SchemaMigration(SQLiteConnection& db) : m_db(db) {}

    // 0 for an empty file, 1 for a file with notes but no version yet; none
    // when the file cannot be read at all (not a database, say).
    std::optional<int> version();
    // From version `from` (as version() read it) to `to`. A later version is
    // left as it is. The failure is SQLite's code and message for the step that
    // failed, for the log: the user is told by OpenProblem.
    Result<void> bringUpToDate(int from, int to);

private:
    struct Step;

    Result<void> createSchema(int version);
    Result<void> migrateSchema(int from, int to);
    // The step's statements and its version in one transaction; nothing of it
    // stays when one of them fails.
    Result<void> runStep(const Step& step);
    Result<void> runStatement(const QString& sql);
    bool hasColumn(const QString& column);
    Error lastFailure() const;

    SQLiteConnection& m_db;
};
