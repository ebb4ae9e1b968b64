#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The finished chunks a transcription service was handed and has not answered
// yet, by recording: each is counted from its hand-over until its last result
// (or failure) has been posted to the main thread, so that a count of none,
// read on the main thread, means every answer is already queued there.
//
// Thread-safe: chunks are admitted on any thread; a chunk is settled on any
// thread and leaves the count in a main-thread turn after what was posted
// before it. A ticket may outlive the service it came from.
class PendingChunks {
public:
    // One chunk's place in the count. It settles once: when told, or when the
    // last copy of the work that carries it goes (a chunk dropped on its way).
    // `settled(answered)` runs on the main thread as the chunk leaves the
    // count: answered when every file of it was transcribed, whatever the
    // words; not when a file failed or the chunk was dropped.
    struct Counts {
        std::mutex mutex;
        // Guarded by the mutex.
        QHash<QString, qint64> byRecording;
        qint64 total = 0;
    };

    class Ticket {
    public:
        Ticket(std::shared_ptr<Counts> counts, QString recording, std::function<void(bool)> settled);
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

        // A file of the chunk failed: it is not answered, whatever follows.
        void fail() { m_failed = true; }
        void settle();

    private:
        void leave(bool answered);

        std::shared_ptr<Counts> m_counts;
        QString m_recording;
        std::function<void(bool)> m_settled;
        std::atomic<bool> m_failed{false};
        std::atomic<bool> m_done{false};
    };

    // A chunk of `recording` (a folder; empty for one that names none).
    std::shared_ptr<Ticket> admit(const QString& recording, std::function<void(bool)> settled = {});
    // Main thread.
    qint64 count() const;
    // Those of `recordings`, and those that name no recording. Main thread.
    qint64 count(const QSet<QString>& recordings) const;

private:
    std::shared_ptr<Counts> m_counts = std::make_shared<Counts>();
};
