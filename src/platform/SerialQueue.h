#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

// A named serial queue: one worker thread runs the queued work in order.
// async() queues and returns; sync() waits for the work and returns its result.
// A sync() from work already running on the same queue runs inline instead of
// waiting for itself. Destruction runs the work still queued, then joins.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return m_label; }
    bool isCurrent() const;

    void async(std::function<void()> work);

    template <class F>
    std::invoke_result_t<F> sync(F&& work) {
        if (isCurrent())
            return work();
        std::packaged_task<std::invoke_result_t<F>()> task(std::forward<F>(work));
        auto future = task.get_future();
        enqueue([&task] { task(); });
        return future.get();
    }

private:
    void enqueue(std::function<void()> work);
    void run();

    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work; // guarded by m_mutex
    bool m_stopping = false;                  // guarded by m_mutex
    std::thread m_thread;
};
