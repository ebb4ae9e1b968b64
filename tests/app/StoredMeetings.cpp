/*
 * Takes a snapshot of the notes database through a read-only connection that is opened and closed
 * within one call. A step that fails leaves the default values, so a file that does not exist yet
 * reads as no meetings. The chunk methods go further, from a meeting's recording path to the
 * ledger kept there.
 */
#include "StoredMeetings.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

QString text(sqlite3_stmt* statement, int column) {
    // A NULL column comes back as a null pointer, which fromUtf8() turns into a null string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
}

// The sort direction is joined into the text because SQL can't bind it as a parameter; read()
// passes only the constants DESC and ASC. The values fill Meeting by position, so the column list
// and the struct's fields must keep the same order: column 6, formatted_notes, becomes aiNotes.
StoredMeetings::Meeting meeting(sqlite3* db, const char* order) {
    StoredMeetings::Meeting found;
    const QByteArray query =
        QByteArray("SELECT title, user_notes, raw_transcript, recording_path, "
                   "total_meeting_time, structured_transcript, formatted_notes, updated_at FROM notes ORDER BY created_at ") +
        order + " LIMIT 1";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, query.constData(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        found = {text(statement, 0),
                 text(statement, 1),
                 text(statement, 2),
                 text(statement, 3),
                 sqlite3_column_double(statement, 4),
                 text(statement, 5),
                 text(statement, 6),
                 text(statement, 7)};
    sqlite3_finalize(statement);
    return found;
}

} // namespace

StoredMeetings StoredMeetings::read(const QString& databasePath) {
    StoredMeetings found;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The program may be committing a checkpoint just now.
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        // On an empty table max() is NULL, and coalesce makes it 0.
        if (sqlite3_prepare_v2(db, "SELECT count(*), coalesce(max(total_meeting_time), 0) FROM notes", -1,
                               &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            found.count = sqlite3_column_int(statement, 0);
            found.longest = sqlite3_column_double(statement, 1);
        }
        // Harmless on the null statement that a failed prepare leaves behind.
        sqlite3_finalize(statement);
        found.newest = meeting(db, "DESC");
        found.oldest = meeting(db, "ASC");
    }
    // Runs after a failed open too, since SQLite usually hands out a handle even then.
    sqlite3_close(db);
    return found;
}

QList<ChunkLedger::Entry> StoredMeetings::Meeting::recordedChunks() const {
    return ChunkLedger::read(recordingPath).value_or(ChunkLedger::Folder{}).entries;
}

bool StoredMeetings::Meeting::everyChunkAnswered() const {
    const auto chunks = recordedChunks();
    // all_of() is true for an empty list, so a recording without chunks has to be ruled out
    // separately.
    return !chunks.isEmpty() && std::all_of(chunks.begin(), chunks.end(),
                                            [](const ChunkLedger::Entry& chunk) { return chunk.answered; });
}
