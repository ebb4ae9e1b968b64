/*
 * Opens a SQLite file, prepares statements on it and reports why either failed. A failed opening
 * leaves no handle, only the saved code and message, and the methods that ask SQLite something
 * test for the handle first. Once a queue is set, prepare() also turns away calls from outside it,
 * and errorCode() and errorMessage() answer for that refusal before anything else.
 */
#include "SQLiteConnection.h"

#include "CancelFlag.h"
#include "platform/SerialQueue.h"

#include <sqlite3.h>

#include <utility>

SQLiteConnection::SQLiteConnection(const QString& path, Access access,
                                   std::chrono::milliseconds busyTimeout) {
    sqlite3* db = nullptr;
    const int flags = access == Access::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (result == SQLITE_OK) {
        m_db = db;
        sqlite3_busy_timeout(db, int(busyTimeout.count()));
        return;
    }
    // SQLite usually hands back a handle even when opening fails, and its error has to be read
    // before the close below frees it. Without one, as when memory runs out, the bare result code
    // has to do.
    m_openErrorCode = db ? sqlite3_errcode(db) : result;
    m_openErrorMessage = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(result));
    sqlite3_close(db);
}

SQLiteConnection::~SQLiteConnection() { sqlite3_close(m_db); }

bool SQLiteConnection::isReadOnly() const { return m_db && sqlite3_db_readonly(m_db, "main") == 1; }

void SQLiteConnection::closeRefusing(int code, const QString& message) {
    // Statements still alive would make sqlite3_close() fail with SQLITE_BUSY, so they have to be
    // gone by now.
    sqlite3_close(std::exchange(m_db, nullptr));
    m_openErrorCode = code;
    m_openErrorMessage = message;
}

SQLiteStatement SQLiteConnection::prepare(const QString& sql) {
    // Set afresh by each call, so a prepare from the right thread clears an earlier refusal.
    m_refused = m_queue && !m_queue->isCurrent();
    if (m_refused || !m_db)
        return {};
    const auto utf8 = sql.toUtf8();
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &handle, nullptr) != SQLITE_OK) {
        sqlite3_finalize(handle);
        return {};
    }
    return SQLiteStatement(handle);
}

bool SQLiteConnection::execute(const QString& sql) {
    auto statement = prepare(sql);
    return statement.isValid() && statement.run();
}

void SQLiteConnection::interruptWhen(const CancelFlag* flag) {
    if (!m_db)
        return;
    if (!flag) {
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        return;
    }
    // Asked every thousand virtual-machine steps: often enough to stop within
    // a fraction of a millisecond, rarely enough to cost nothing.
    sqlite3_progress_handler(
        m_db, 1000, [](void* raised) { return int(static_cast<const CancelFlag*>(raised)->isCancelled()); },
        const_cast<CancelFlag*>(flag));
}

void SQLiteConnection::interrupt() {
    if (m_db)
        sqlite3_interrupt(m_db);
}

int SQLiteConnection::errorCode() const {
    // A refused call never reached SQLite, whose latest code would belong to some earlier
    // statement.
    if (m_refused)
        return SQLITE_MISUSE;
    if (!m_db)
        return m_openErrorCode;
    return sqlite3_errcode(m_db) & 0xff;
}

QString SQLiteConnection::errorMessage() const {
    if (m_refused)
        return QStringLiteral("called outside the database queue");
    if (!m_db)
        return m_openErrorMessage;
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

int SQLiteConnection::changes() const { return m_db ? sqlite3_changes(m_db) : 0; }

std::optional<std::pair<qint64, qint64>> SQLiteConnection::changeStamp() {
    if (!m_db)
        return std::nullopt;
    // data_version moves with commits by other connections, the total with this one's rows.
    auto version = prepare(QStringLiteral("PRAGMA data_version;"));
    if (!version.isValid() || version.step() != SQLITE_ROW)
        return std::nullopt;
    // After two rows are updated here, a first value of 12 becomes 14 and the second stays.
    return std::make_pair(qint64(sqlite3_total_changes64(m_db)), version.integer(0));
}
