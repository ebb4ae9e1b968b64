#include "DamageCheck.h"

#include "SQLiteConnection.h"
#include "StoreError.h"
#include "StoreRefusal.h"

#include <sqlite3.h>

#include <chrono>
#include <utility>

namespace {

// How often an interrupt is asked again until the check has let go: one that
// comes just before its statement starts is lost.
constexpr std::chrono::milliseconds interruptAgain{5};

} // namespace

DamageCheck::DamageCheck(QString path) : m_path(std::move(path)) {}

DamageCheck::~DamageCheck() { stop(); }

std::optional<DamageCheck::Finding> DamageCheck::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopped || m_pauses == 0; });
        if (m_stopped)
            return std::nullopt;
        SQLiteConnection connection(m_path, SQLiteConnection::Access::readOnly);
        m_running = &connection;
        m_interrupted = false;
        lock.unlock();
        const Finding finding = checkOn(connection);
        lock.lock();
        m_running = nullptr;
        m_changed.notify_all();
        // What an interrupted check says is not about the file.
        if (!m_interrupted)
            return finding;
    }
}

void DamageCheck::start(std::function<void(std::optional<Finding>)> finding) {
    std::unique_lock lock(m_mutex);
    if (m_thread.joinable())
        return;
    if (m_stopped) {
        lock.unlock();
        return finding(std::nullopt);
    }
    m_thread = std::thread([this, finding = std::move(finding)] { finding(run()); });
}

void DamageCheck::stop() {
    std::unique_lock lock(m_mutex);
    m_stopped = true;
    interruptRunning(lock);
    m_changed.notify_all();
    lock.unlock();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void DamageCheck::interruptRunning(std::unique_lock<std::mutex>& lock) {
    while (m_running) {
        m_interrupted = true;
        m_running->interrupt();
        m_changed.wait_for(lock, interruptAgain);
    }
}

DamageCheck::Finding DamageCheck::checkOn(SQLiteConnection& connection) const {
    auto check = connection.prepare(QStringLiteral("PRAGMA quick_check;"));
    const int step = check.isValid() ? check.step() : SQLITE_ERROR;
    if (step == SQLITE_ROW && check.text(0) == QLatin1String("ok"))
        return {};
    // A damaged page may stop the check itself rather than be listed by it.
    const QString detail = step == SQLITE_ROW ? check.text(0) : connection.errorMessage();
    const Error failed = StoreError::during(connection, QStringLiteral("checking for damage"));
    if (step != SQLITE_ROW && !StoreRefusal::meansDamage(failed))
        return {Finding::Kind::unreadable, detail, failed};
    return {Finding::Kind::damaged, detail, {}};
}

DamageCheck::Pause::Pause(DamageCheck& check) : m_check(check) {
    std::unique_lock lock(check.m_mutex);
    ++check.m_pauses;
    check.interruptRunning(lock);
}

DamageCheck::Pause::~Pause() {
    {
        const std::lock_guard lock(m_check.m_mutex);
        --m_check.m_pauses;
    }
    m_check.m_changed.notify_all();
}
