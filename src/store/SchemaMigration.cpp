#include "SchemaMigration.h"

#include "NotesSchema.h"
#include "SQLiteConnection.h"
#include "platform/Log.h"

#include <QStringList>

#include <sqlite3.h>

struct SchemaMigration::Step {
    int version;
    // "<name> <type>": a column of `notes` the step adds, unless the table has
    // it already (files written before versions were counted may).
    QString addedColumn;
    QStringList statements;
};

namespace {

const QString beginStep = QStringLiteral("BEGIN IMMEDIATE TRANSACTION");

} // namespace

Result<void> SchemaMigration::bringUpToDate(int from, int to) {
    Result<void> brought;
    if (from == 0)
        brought = createSchema(to);
    else if (from < to)
        brought = migrateSchema(from, to);
    if (!brought) {
        Log("SQLiteManager").error("The notes database was not brought up to date: %s",
                                   qPrintable(brought.error().description));
        return brought;
    }
    if (from <= to && NotesSchema::hasOutdatedFullTextTriggers(m_db)) {
        // Files written before the index was keyed by rowid carry triggers that
        // break it; replace them and rebuild the index once.
        if (!NotesSchema::replaceFullTextTriggers(m_db))
            Log("SQLiteManager").error("Could not rebuild the search index: %s", qPrintable(m_db.errorMessage()));
    }
    return {};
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

Error SchemaMigration::lastFailure() const {
    return Error{QStringLiteral("SQLiteManager"), m_db.errorCode(), m_db.errorMessage()};
}

Result<void> SchemaMigration::runStatement(const QString& sql) {
    if (m_db.execute(sql))
        return {};
    return lastFailure();
}

bool SchemaMigration::hasColumn(const QString& column) {
    auto statement = m_db.prepare(QStringLiteral("SELECT 1 FROM pragma_table_info('notes') WHERE name = ?;"));
    if (!statement.isValid())
        return false;
    statement.bind(1, column);
    return statement.step() == SQLITE_ROW;
}

Result<void> SchemaMigration::runStep(const Step& step) {
    if (auto begun = runStatement(beginStep); !begun)
        return begun;
    QStringList statements = step.statements;
    if (!step.addedColumn.isEmpty() && !hasColumn(step.addedColumn.section(QLatin1Char(' '), 0, 0)))
        statements.prepend(QStringLiteral("ALTER TABLE notes ADD COLUMN %1;").arg(step.addedColumn));
    statements << QStringLiteral("PRAGMA user_version = %1;").arg(step.version) << QStringLiteral("COMMIT");
    for (const auto& statement : statements) {
        if (auto ran = runStatement(statement); !ran) {
            // Left open, the transaction would hold every later write
            // uncommitted until the connection closes and drops them.
            m_db.execute(QStringLiteral("ROLLBACK"));
            return ran;
        }
    }
    return {};
}

Result<void> SchemaMigration::createSchema(int version) {
    return runStep({version,
                    {},
                    {NotesSchema::createNotesTable, NotesSchema::createFullTextTable, NotesSchema::fillFullTextTable,
                     NotesSchema::createInsertTrigger, NotesSchema::createUpdateTrigger,
                     NotesSchema::createDeleteTrigger, NotesSchema::createListOrderIndex,
                     NotesSchema::createHeadingsTable, NotesSchema::createHeadingInsertTrigger,
                     NotesSchema::createHeadingUpdateTrigger, NotesSchema::createHeadingDeleteTrigger,
                     NotesSchema::createRepairsTable}});
}

Result<void> SchemaMigration::migrateSchema(int from, int to) {
    const Step steps[] = {
        {2, QStringLiteral("user_notes TEXT DEFAULT ''"), {}},
        {3,
         {},
         {NotesSchema::createFullTextTable, NotesSchema::fillFullTextTable, NotesSchema::createInsertTrigger,
          NotesSchema::createUpdateTrigger, NotesSchema::createDeleteTrigger}},
        {4, QStringLiteral("structured_transcript TEXT DEFAULT '{}'"), {}},
        {5, QStringLiteral("total_meeting_time REAL DEFAULT 0.0"), {}},
        {6, QStringLiteral("ai_conversation TEXT DEFAULT '[]'"), {}},
        {8,
         {},
         {NotesSchema::dropEarlierListOrderIndex, NotesSchema::createListOrderIndex, NotesSchema::createHeadingsTable,
          NotesSchema::createHeadingInsertTrigger, NotesSchema::createHeadingUpdateTrigger,
          NotesSchema::createHeadingDeleteTrigger, NotesSchema::fillHeadingsTable}},
        // Without a record yet: the start-up repairs go through the file once more.
        {9, {}, {NotesSchema::createRepairsTable}},
    };
    for (const auto& step : steps) {
        if (step.version <= from || step.version > to)
            continue;
        if (auto ran = runStep(step); !ran)
            return ran;
    }
    return {};
}
