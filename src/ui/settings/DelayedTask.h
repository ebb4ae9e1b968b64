#pragma once

#include "platform/SingleShotTimer.h"

#include <QObject>

#include <chrono>
#include <functional>

// A piece of work that first waits: the cancellable handle of a debounced
// check. Destroying the task cancels it: a wait still running never ends, and
// the work's own requests, started with the task as their context, are dropped.
// Main thread only.
class DelayedTask : public QObject {
    Q_OBJECT
public:
    DelayedTask(std::chrono::milliseconds delay, std::function<void(DelayedTask& task)> work,
                const SingleShotTimer::Factory& timers = SingleShotTimer::system(),
                QObject* parent = nullptr);
    ~DelayedTask() override;

    bool isWaiting() const;

private:
    SingleShotTimer* m_timer;
};
