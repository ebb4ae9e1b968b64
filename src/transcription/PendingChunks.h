#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

// The finished chunks a transcription service was handed and has not answered
// yet: each is counted from its hand-over until its last result (or failure)
// has been posted to the main thread, so that a count of none, read on the
// main thread, means every answer is already queued there.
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
    class Ticket {
    public:
        Ticket(std::shared_ptr<std::atomic<qint64>> count, std::function<void(bool)> settled);
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

        // A file of the chunk failed: it is not answered, whatever follows.
        void fail() { m_failed = true; }
        void settle();

    private:
        void leave(bool answered);

        std::shared_ptr<std::atomic<qint64>> m_count;
        std::function<void(bool)> m_settled;
        std::atomic<bool> m_failed{false};
        std::atomic<bool> m_done{false};
    };

    std::shared_ptr<Ticket> admit(std::function<void(bool)> settled = {});
    // Main thread.
    qint64 count() const { return m_count->load(); }

private:
    std::shared_ptr<std::atomic<qint64>> m_count = std::make_shared<std::atomic<qint64>>(0);
};
