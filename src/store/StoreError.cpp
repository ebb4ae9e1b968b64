#include "StoreError.h"

#include "SQLiteConnection.h"

#include <sqlite3.h>

Error StoreError::during(const SQLiteConnection& db, const QString& operation) {
    return Error{QStringLiteral("SQLiteManager"), db.errorCode(),
                 QStringLiteral("SQLite error during %1: %2").arg(operation, db.errorMessage())};
}

Error StoreError::interruptedSearch() {
    return Error{QStringLiteral("SQLiteManager"), SQLITE_INTERRUPT,
                 QStringLiteral("SQLite error during searching notes: ") +
                     QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT))};
}
