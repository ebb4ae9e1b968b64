#pragma once

#include <atomic>

// Raised by whoever asked for work on the database queue once its answer is no
// longer wanted (a newer search has replaced it); the work checks it and stops.
// Thread-safe; shared between the asker and the queued work.
class CancelFlag {
public:
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled{false};
};
