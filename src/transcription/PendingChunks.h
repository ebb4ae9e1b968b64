#pragma once

#include <QtGlobal>

#include <atomic>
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
    class Ticket {
    public:
        explicit Ticket(std::shared_ptr<std::atomic<qint64>> count);
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

        void settle();

    private:
        std::shared_ptr<std::atomic<qint64>> m_count;
        std::atomic<bool> m_settled{false};
    };

    std::shared_ptr<Ticket> admit();
    // Main thread.
    qint64 count() const { return m_count->load(); }

private:
    std::shared_ptr<std::atomic<qint64>> m_count = std::make_shared<std::atomic<qint64>>(0);
};
