#pragma once

#include "DamageFinding.h"
#include "PassedCheckRecord.h"
#include "SQLiteConnection.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The check of the notes file for damage (PRAGMA integrity_check), which
// reads every page and every row and takes seconds on a long history. It runs
// on a read-only connection of its own, so it holds neither the database
// queue nor the store's connection, and can be stopped at once.
//
// It goes through the file one table at a time, each with its indexes
// (PRAGMA integrity_check(table)), whose entries it compares with the table's
// rows: an index out of step with its table lists or finds the wrong
// meetings, and only this check tells it. The schema table's turn also checks
// the list of free pages. Only the search for pages that no table uses is
// left out, which loses no meeting.
//
// A file that is still as the last check that found it sound left it
// (PassedCheckRecord) is not read again: nobody has written it since, so it
// cannot have been damaged by a write. Any write, by this program or
// another, has the next start check the whole file.
//
// The file keeps SQLite's rollback journal, in which a reader keeps a writer
// from committing: while a write is under way (Pause) the running table's
// check is interrupted, and that table is checked again once no write is.
// The tables checked before stay checked, so a recording meeting, which
// writes every few seconds, does not keep the check from ending.
// A check that was interrupted never gives a finding: it has found nothing.
//
// Thread-safe. One check runs at a time.
class DamageCheck {
public:
    using Finding = DamageFinding;

    // Its reads wait `busyTimeout` for another connection's lock (SQLiteConnection).
    explicit DamageCheck(QString path,
                         std::chrono::milliseconds busyTimeout = SQLiteConnection::defaultBusyTimeout);
    // Stops the check.
    ~DamageCheck();
    DamageCheck(const DamageCheck&) = delete;
    DamageCheck& operator=(const DamageCheck&) = delete;

    // Runs the check on the calling thread; none once stopped. A file as the
    // last passing check left it is found sound without being read.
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
    // Every table checked in turn; none once stopped.
    std::optional<Finding> checkEveryTable();
    // The tables to check, the schema table first; none when they cannot be listed.
    std::optional<QStringList> tablesOf(SQLiteConnection& connection, Finding& failed) const;
    Finding checkOn(SQLiteConnection& connection, const QString& table) const;
    // What a failed statement says: damage, or a file that could not be read.
    static Finding failure(SQLiteConnection& connection, const QString& detail);
    // Interrupts the running check and waits until it has let go of the file.
    void interruptRunning(std::unique_lock<std::mutex>& lock);

    const QString m_path;
    const std::chrono::milliseconds m_busyTimeout;
    const PassedCheckRecord m_passed;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex.
    SQLiteConnection* m_running = nullptr;
    bool m_interrupted = false;
    int m_pauses = 0;
    bool m_stopped = false;
    std::thread m_thread;
};
