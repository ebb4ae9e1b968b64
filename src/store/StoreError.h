#pragma once

#include "platform/Error.h"

class QString;
class SQLiteConnection;

// The errors of the notes store: domain "SQLiteManager", SQLite's primary
// result code and "SQLite error during <operation>: <message>".
struct StoreError {
    // The connection's most recent failure, during `operation`.
    static Error during(const SQLiteConnection& db, const QString& operation);
    // `operation` not tried, for `reason` ("the notes database is damaged").
    static Error refused(const QString& operation, int code, const QString& reason);
    // A search stopped because a newer one replaced it (SQLITE_INTERRUPT).
    static Error interruptedSearch();
};
