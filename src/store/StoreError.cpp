/*
 * Gives store errors one domain and wording, keeping SQLite's code as a number so callers can
 * branch on it.
 */
#include "StoreError.h"

#include "SQLiteConnection.h"

#include <sqlite3.h>

Error StoreError::during(const SQLiteConnection& db, const QString& operation) {
    return refused(operation, db.errorCode(), db.errorMessage());
}

Error StoreError::refused(const QString& operation, int code, const QString& reason) {
    return Error{QStringLiteral("SQLiteManager"), code, QStringLiteral("SQLite error during %1: %2").arg(operation, reason)};
}

// Takes its text from the code itself, so it needs no connection.
Error StoreError::interruptedSearch() {
    return Error{QStringLiteral("SQLiteManager"), SQLITE_INTERRUPT,
                 QStringLiteral("SQLite error during searching notes: ") +
                     QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT))};
}
