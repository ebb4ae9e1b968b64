/*
 * Builds and tears down a stack of store objects over one temporary file, handing each layer a
 * reference to the one below.
 */
#include "TestStore.h"

#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/SQLiteManager.h"

#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"

TestStore::TestStore(std::chrono::milliseconds busyTimeout)
    : m_busyTimeout(busyTimeout), m_defaults(std::make_unique<UserDefaults>(
                                      SettingsFileWriter::shared(), m_dir.filePath("defaults.json"))) {}

TestStore::~TestStore() { close(); }

void TestStore::close() {
    m_notifier.reset();
    m_manager.reset();
    m_sqlite.reset();
}

void TestStore::open() {
    // Assigning m_sqlite while the old manager still stood would destroy the object that manager
    // was built on.
    close();
    m_sqlite = std::make_unique<SQLiteManager>(path(), m_busyTimeout);
    m_manager = std::make_unique<DatabaseManager>(*m_sqlite, *m_defaults);
}

void TestStore::openWithNotifier() {
    open();
    m_notifier = std::make_unique<DatabaseNotifier>(*m_manager);
}
