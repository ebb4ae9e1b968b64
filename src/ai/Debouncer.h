#pragma once

#include <chrono>
#include <functional>

class QObject;
class QTimer;

// Runs an action once a delay has passed without a further schedule() call.
// Main thread only; the timer is a child of `parent` and dies with it.
class Debouncer {
public:
    Debouncer(std::chrono::milliseconds delay, QObject* parent, std::function<void()> action);

    void schedule();

private:
    QTimer* m_timer;
};
