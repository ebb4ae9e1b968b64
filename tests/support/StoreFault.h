#pragma once

#include "store/SQLiteConnection.h"

#include <QString>

#include <chrono>

#include <sqlite3.h>

// Another connection to a notes file that breaks the store until it is let go.
// It waits for the store's own connection to finish what it is doing, so the
// fault is really in place when a test goes on; check isActive().
class StoreFault {
public:
    // Holds the file's write lock: every write of the store fails.
    static StoreFault lock(const QString& path) { return StoreFault(path, "BEGIN EXCLUSIVE", "ROLLBACK"); }
    // Hides a column that reading a note needs and updating one does not, so
    // notes cannot be read while updates still succeed.
    static StoreFault unreadableNotes(const QString& path) {
        return StoreFault(path, "ALTER TABLE notes RENAME COLUMN created_at TO hidden_created_at",
                          "ALTER TABLE notes RENAME COLUMN hidden_created_at TO created_at");
    }

    ~StoreFault() { release(); }
    StoreFault(const StoreFault&) = delete;
    StoreFault& operator=(const StoreFault&) = delete;

    bool isActive() const { return m_active; }
    void release() {
        if (!m_db)
            return;
        if (m_active)
            sqlite3_exec(m_db, m_undo, nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    StoreFault(const QString& path, const char* apply, const char* undo) : m_undo(undo) {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_busy_timeout(m_db, 30000);
        m_active = sqlite3_exec(m_db, apply, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    sqlite3* m_db = nullptr;
    const char* m_undo;
    bool m_active = false;
};

// The wait of a store's statements for a file another program holds, for a
// test that holds it with lock() until the store's writes give up: each write
// waits it out, and on a loaded machine the few writes of a meeting's start
// took half a minute at the product's 2 s (SQLiteConnection::defaultBusyTimeout).
constexpr std::chrono::milliseconds shortStoreWait{250};
