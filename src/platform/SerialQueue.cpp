/*
 * Runs queued closures one at a time on a worker thread, which takes them from a deque guarded by
 * a mutex. A thread-local pointer, set by the worker, tells sync() that it is already on the
 * queue. The destructor raises a flag and wakes the worker, which leaves once the deque is empty.
 */
#include "SerialQueue.h"

#include "Log.h"

#include <pthread.h>

namespace {
thread_local const SerialQueue* t_currentQueue = nullptr;
}

SerialQueue::SerialQueue(std::string label) : m_label(std::move(label)) {
    m_thread = std::thread([this] { run(); });
    // Thread names are limited to 15 characters; keep the end, which is the distinctive part.
    const auto name = m_label.size() > 15 ? m_label.substr(m_label.size() - 15) : m_label;
    pthread_setname_np(m_thread.native_handle(), name.c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool SerialQueue::isCurrent() const { return t_currentQueue == this; }

void SerialQueue::async(std::function<void()> work) { enqueue(std::move(work)); }

void SerialQueue::enqueue(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void SerialQueue::run() {
    t_currentQueue = this;
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_work.empty(); });
            // After the wait, an empty deque means the queue is stopping; work still queued runs
            // first.
            if (m_work.empty())
                return;
            // Taken under the lock but run outside it, so work can call async() on its own queue
            // without deadlock.
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        try {
            work();
        } catch (const std::exception& e) {
            // Work must not throw; if it does, the queue survives and says so.
            Log("SerialQueue").error("Work on %s threw: %s", m_label.c_str(), e.what());
        } catch (...) {
            Log("SerialQueue").error("Work on %s threw an unknown exception", m_label.c_str());
        }
    }
}
