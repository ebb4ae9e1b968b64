#pragma once

#include "DamageFinding.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class SQLiteConnection;

// The check of the notes file for damage (PRAGMA quick_check), which reads
// every page and takes seconds on a long history. It runs on a read-only
// connection of its own, so it holds neither the database queue nor the
// store's connection, and can be stopped at once.
//
// The file keeps SQLite's rollback journal, in which a reader keeps a writer
// from committing: while a write is under way (Pause) a running check is
// interrupted, and it starts again from the beginning once no write is.
// A check that was interrupted never gives a finding: it has found nothing.
//
// Thread-safe. One check runs at a time.
class DamageCheck {
public:
    using Finding = DamageFinding;

    explicit DamageCheck(QString path);
    // Stops the check.
    ~DamageCheck();
    DamageCheck(const DamageCheck&) = delete;
    DamageCheck& operator=(const DamageCheck&) = delete;

    // Runs the check on the calling thread; none once stopped.
    std::optional<Finding> run();
    // Runs it once on a thread of its own, which hands `finding` what it found,
    // or none when stopped. A start after stop() hands none at once.
    void start(std::function<void(std::optional<Finding>)> finding);
    // A running check ends at once without a finding and none runs again.
    void stop();

    // While it lives, the check holds no lock on the file.
    class Pause {
    public:
        explicit Pause(DamageCheck& check);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        DamageCheck& m_check;
    };

private:
    Finding checkOn(SQLiteConnection& connection) const;
    // Interrupts the running check and waits until it has let go of the file.
    void interruptRunning(std::unique_lock<std::mutex>& lock);

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex.
    SQLiteConnection* m_running = nullptr;
    bool m_interrupted = false;
    int m_pauses = 0;
    bool m_stopped = false;
    std::thread m_thread;
};
