#include "DamageCheck.h"

#include "SQLiteConnection.h"
#include "StoreError.h"
#include "StoreRefusal.h"

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <utility>

namespace {

// How often an interrupt is asked again until the check has let go: one that
// comes just before its statement starts is lost.
constexpr std::chrono::milliseconds interruptAgain{5};

} // namespace

DamageCheck::DamageCheck(QString path, std::chrono::milliseconds busyTimeout)
    : m_path(std::move(path)), m_busyTimeout(busyTimeout), m_passed(m_path) {}

DamageCheck::~DamageCheck() { stop(); }

std::optional<DamageCheck::Finding> DamageCheck::run() {
    // Taken before the first page is read: a write during the check, which
    // the check may have read only in part, leaves the file in another state.
    const auto checkedState = m_passed.stateNow();
    if (checkedState && m_passed.holds(*checkedState)) {
        const std::lock_guard lock(m_mutex);
        return m_stopped ? std::nullopt : std::optional(Finding{});
    }
    auto finding = checkEveryTable();
    if (checkedState && finding && finding->kind == Finding::Kind::sound && m_passed.stateNow() == checkedState)
        m_passed.record(*checkedState);
    return finding;
}

std::optional<DamageCheck::Finding> DamageCheck::checkEveryTable() {
    std::unique_lock lock(m_mutex);
    std::unique_ptr<SQLiteConnection> connection;
    // The tables not checked yet; none until they are listed.
    std::optional<QStringList> remaining;
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopped || m_pauses == 0; });
        if (m_stopped)
            return std::nullopt;
        if (!connection)
            connection =
                std::make_unique<SQLiteConnection>(m_path, SQLiteConnection::Access::readOnly, m_busyTimeout);
        m_running = connection.get();
        m_interrupted = false;
        lock.unlock();
        Finding finding;
        std::optional<QStringList> listed;
        if (remaining)
            finding = checkOn(*connection, remaining->front());
        else
            listed = tablesOf(*connection, finding);
        lock.lock();
        m_running = nullptr;
        m_changed.notify_all();
        // What an interrupted check says is not about the file.
        if (m_interrupted)
            continue;
        if (finding.kind != Finding::Kind::sound)
            return finding;
        if (listed)
            remaining = std::move(listed);
        else
            remaining->removeFirst();
        if (remaining->isEmpty())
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

std::optional<QStringList> DamageCheck::tablesOf(SQLiteConnection& connection, Finding& failed) const {
    // A virtual table keeps its rows in tables of its own, which are listed.
    auto listing = connection.prepare(
        QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND rootpage > 0 ORDER BY rootpage;"));
    QStringList tables{QStringLiteral("sqlite_schema")};
    int step = SQLITE_ERROR;
    while (listing.isValid() && (step = listing.step()) == SQLITE_ROW)
        tables.append(listing.text(0));
    if (step == SQLITE_DONE)
        return tables;
    failed = failure(connection, connection.errorMessage());
    return std::nullopt;
}

DamageCheck::Finding DamageCheck::checkOn(SQLiteConnection& connection, const QString& table) const {
    QString quoted = table;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    auto check = connection.prepare(QStringLiteral("PRAGMA integrity_check('%1');").arg(quoted));
    // A damaged page may stop the check itself rather than be listed by it.
    const int step = check.isValid() ? check.step() : SQLITE_ERROR;
    if (step != SQLITE_ROW)
        return failure(connection, connection.errorMessage());
    if (check.text(0) == QLatin1String("ok"))
        return {};
    return {Finding::Kind::damaged, check.text(0), {}};
}

DamageCheck::Finding DamageCheck::failure(SQLiteConnection& connection, const QString& detail) {
    const Error failed = StoreError::during(connection, QStringLiteral("checking for damage"));
    if (!StoreRefusal::meansDamage(failed))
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
