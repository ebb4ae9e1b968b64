#pragma once

#include "store/SQLiteConnection.h"

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

class DatabaseManager;
class DatabaseNotifier;
class SQLiteManager;
class UserDefaults;

// A notes store over a fresh file in its own temporary folder, built the way
// the application builds it: SQLiteManager, DatabaseManager on its queue and,
// when asked, a DatabaseNotifier. Torn down in the reverse order.
class TestStore {
public:
    // Its statements wait `busyTimeout` for a lock another connection holds.
    explicit TestStore(std::chrono::milliseconds busyTimeout = SQLiteConnection::defaultBusyTimeout);
    ~TestStore();

    QString path() const { return m_dir.filePath("notes.sqlite"); }

    // (Re)opens the file; an earlier stack is closed first.
    void open();
    void openWithNotifier();

    UserDefaults& defaults() { return *m_defaults; }
    SQLiteManager& sqlite() { return *m_sqlite; }
    DatabaseManager& manager() { return *m_manager; }
    DatabaseNotifier& notifier() { return *m_notifier; }

private:
    void close();

    QTemporaryDir m_dir;
    std::chrono::milliseconds m_busyTimeout;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SQLiteManager> m_sqlite;
    std::unique_ptr<DatabaseManager> m_manager;
    std::unique_ptr<DatabaseNotifier> m_notifier;
};
