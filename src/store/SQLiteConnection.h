#pragma once

#include "SQLiteStatement.h"

#include <QString>

#include <chrono>
#include <optional>
#include <utility>

struct sqlite3;
class CancelFlag;
class SerialQueue;

// Our one handle on a SQLite file, closed when the object goes away.
//
// Not thread-safe. Once confined to a queue, every prepare from any other
// thread is refused with SQLITE_MISUSE, so a call that bypasses the database
// queue shows up as an error instead of racing the queue.
class SQLiteConnection {
public:
    // How long a statement waits for another connection's lock on the file
    // before it fails with SQLITE_BUSY, unless its owner gives another wait.
    static constexpr std::chrono::milliseconds defaultBusyTimeout{2000};

    enum class Access { readWrite, readOnly };

    // Opens the file read-write (and creates it when absent), or only for
    // reading. A lock held for a moment by another reader or writer is waited
    // for, so a save is not lost to a backup or a sqlite3 shell that happens
    // to be reading, for `busyTimeout`.
    explicit SQLiteConnection(const QString& path, Access access = Access::readWrite,
                              std::chrono::milliseconds busyTimeout = defaultBusyTimeout);
    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection&) = delete;
    SQLiteConnection& operator=(const SQLiteConnection&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // Whether SQLite opened the file for reading only (the file is not writable).
    bool isReadOnly() const;
    // Closes the file for good: every later statement fails with `code` and
    // `message`, so nothing is ever written into a file that could not be read.
    void closeRefusing(int code, const QString& message);

    void confineTo(const SerialQueue& queue) { m_queue = &queue; }

    // An invalid statement when preparing fails; errorCode() tells why.
    SQLiteStatement prepare(const QString& sql);
    // Prepares and runs one statement to its end; false on any failure.
    bool execute(const QString& sql);

    // While set, a running statement stops with SQLITE_INTERRUPT soon after
    // `flag` is raised; nullptr ends it. The flag must outlive the setting.
    void interruptWhen(const CancelFlag* flag);

    // Stops the statement running now with SQLITE_INTERRUPT. The one call that
    // may come from any thread; one that comes before a statement starts is lost.
    void interrupt();

    // The connection's most recent primary result code and message.
    int errorCode() const;
    QString errorMessage() const;
    // Rows changed by the most recent statement.
    int changes() const;
    // What has been written to the file so far, by this connection and by
    // others: two equal stamps mean nothing was written between them. None
    // while the file is closed or the count cannot be read.
    std::optional<std::pair<qint64, qint64>> changeStamp();

private:
    sqlite3* m_db = nullptr;
    const SerialQueue* m_queue = nullptr;
    bool m_refused = false;
    int m_openErrorCode = 0;
    QString m_openErrorMessage;
};
