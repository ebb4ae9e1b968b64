#pragma once

#include "platform/SingleShotTimer.h"

#include <chrono>
#include <functional>
#include <memory>

class QObject;

// Runs an action once a delay has passed without a further schedule() call.
// Main thread only; the timer, made by `timers`, is a child of `parent` and
// dies with it.
class Debouncer {
public:
    Debouncer(std::chrono::milliseconds delay, QObject* parent, const SingleShotTimer::Factory& timers,
              std::function<void()> action);

    void schedule();
    // Runs a scheduled action now instead of after its delay; nothing when none is scheduled.
    void flush();

private:
    const std::chrono::milliseconds m_delay;
    SingleShotTimer* m_timer;
    // Shared with the timer's connection, which may outlive this object.
    std::shared_ptr<std::function<void()>> m_action;
};
