#include "StoredMeetings.h"

#include <sqlite3.h>

namespace {

QString text(sqlite3_stmt* statement, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
}

} // namespace

StoredMeetings StoredMeetings::read(const QString& databasePath) {
    StoredMeetings found;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*), coalesce(max(total_meeting_time), 0) FROM notes", -1,
                               &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            found = {sqlite3_column_int(statement, 0), sqlite3_column_double(statement, 1), {}};
        sqlite3_finalize(statement);
        statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT title, user_notes, raw_transcript, recording_path, total_meeting_time "
                               "FROM notes ORDER BY created_at DESC LIMIT 1",
                               -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            found.newest = {text(statement, 0), text(statement, 1), text(statement, 2), text(statement, 3),
                            sqlite3_column_double(statement, 4)};
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return found;
}
