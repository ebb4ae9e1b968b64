#include "SchemaMigration.h"

#include "NotesSchema.h"
#include "SQLiteConnection.h"
#include "platform/Log.h"

#include <sqlite3.h>

void SchemaMigration::bringUpToDate(int from, int to) {
    if (from == 0)
        createSchema(to);
    else if (from < to)
        migrateSchema(from, to);
    if (from <= to && NotesSchema::hasOutdatedFullTextTriggers(m_db)) {
        // Files written before the index was keyed by rowid carry triggers that
        // break it; replace them and rebuild the index once.
        if (!NotesSchema::replaceFullTextTriggers(m_db))
            Log("SQLiteManager").error("Could not rebuild the search index: %s", qPrintable(m_db.errorMessage()));
    }
}

std::optional<int> SchemaMigration::version() {
    // A file SQLite cannot read (not a database, a damaged header) fails one of
    // these reads; it is never taken for an empty store.
    auto pragma = m_db.prepare(QStringLiteral("PRAGMA user_version;"));
    if (!pragma.isValid() || pragma.step() != SQLITE_ROW)
        return std::nullopt;
    if (pragma.integer(0) != 0)
        return int(pragma.integer(0));
    auto table = m_db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?;"));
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

void SchemaMigration::setVersion(int version) {
    runIgnoringFailure(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

void SchemaMigration::runIgnoringFailure(const QString& sql) {
    if (!m_db.execute(sql))
        Log("SQLiteManager").error("Schema statement failed: %s", qPrintable(m_db.errorMessage()));
}

bool SchemaMigration::beginSchemaChange() {
    if (m_db.execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION")))
        return true;
    Log("SQLiteManager").error("The notes database is locked; its schema is brought up to date at the next start: %s",
                               qPrintable(m_db.errorMessage()));
    return false;
}

void SchemaMigration::commitSchemaChange() {
    if (m_db.execute(QStringLiteral("COMMIT")))
        return;
    // Left open, the transaction would hold every later write uncommitted
    // until the connection closes and drops them.
    Log("SQLiteManager").error("Could not commit the schema change: %s", qPrintable(m_db.errorMessage()));
    m_db.execute(QStringLiteral("ROLLBACK"));
}

void SchemaMigration::createSchema(int version) {
    if (!beginSchemaChange())
        return;
    for (const auto* statement : {&NotesSchema::createNotesTable, &NotesSchema::createFullTextTable,
                                  &NotesSchema::fillFullTextTable, &NotesSchema::createInsertTrigger,
                                  &NotesSchema::createUpdateTrigger, &NotesSchema::createDeleteTrigger,
                                  &NotesSchema::createListOrderIndex, &NotesSchema::createHeadingsTable,
                                  &NotesSchema::createHeadingInsertTrigger, &NotesSchema::createHeadingUpdateTrigger,
                                  &NotesSchema::createHeadingDeleteTrigger, &NotesSchema::createRepairsTable})
        runIgnoringFailure(*statement);
    setVersion(version);
    commitSchemaChange();
}

void SchemaMigration::migrateSchema(int from, int to) {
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
    // Without a record yet: the start-up repairs go through the file once more.
    if (from <= 8 && to >= 9)
        runIgnoringFailure(NotesSchema::createRepairsTable);
    setVersion(to);
    commitSchemaChange();
}
