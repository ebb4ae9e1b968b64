#pragma once

#include "store/DatabaseManager.h"

#include <condition_variable>
#include <memory>
#include <mutex>

// Holds the notes store's queue as a long check of a large notes file holds
// it: nothing queued after it runs until release(), or until this goes. The
// queue is held once the constructor returns. While it is held, a call that
// waits for the queue (a synchronous read, waitForQueue()) waits for release().
class HeldStoreQueue {
public:
    explicit HeldStoreQueue(DatabaseManager& manager) : m_gate(std::make_shared<Gate>()) {
        manager.queueListing([gate = m_gate](const Result<QList<Note>>&) {
            std::unique_lock lock(gate->mutex);
            gate->held = true;
            gate->changed.notify_all();
            gate->changed.wait(lock, [&gate] { return gate->released; });
        });
        std::unique_lock lock(m_gate->mutex);
        m_gate->changed.wait(lock, [this] { return m_gate->held; });
    }
    ~HeldStoreQueue() { release(); }
    HeldStoreQueue(const HeldStoreQueue&) = delete;
    HeldStoreQueue& operator=(const HeldStoreQueue&) = delete;

    void release() {
        const std::lock_guard lock(m_gate->mutex);
        m_gate->released = true;
        m_gate->changed.notify_all();
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool released = false;
    };
    std::shared_ptr<Gate> m_gate;
};
