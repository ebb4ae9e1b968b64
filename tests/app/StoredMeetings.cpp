#include "StoredMeetings.h"

#include <sqlite3.h>

StoredMeetings StoredMeetings::read(const QString& databasePath) {
    StoredMeetings found;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*), coalesce(max(total_meeting_time), 0) FROM notes", -1,
                               &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            found = {sqlite3_column_int(statement, 0), sqlite3_column_double(statement, 1)};
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return found;
}
