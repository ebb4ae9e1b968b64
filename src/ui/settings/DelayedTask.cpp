/*
 * Starts its timer on construction and, when it fires, calls the work with the task itself;
 * isWaiting() is true only until then.
 */
#include "DelayedTask.h"

DelayedTask::DelayedTask(std::chrono::milliseconds delay, std::function<void(DelayedTask& task)> work,
                         const SingleShotTimer::Factory& timers, QObject* parent)
    : QObject(parent), m_timer(timers(this)) {
    connect(m_timer, &SingleShotTimer::timeout, this, [this, work = std::move(work)] { work(*this); });
    m_timer->start(delay);
}

DelayedTask::~DelayedTask() = default;

bool DelayedTask::isWaiting() const {
    return m_timer->isActive();
}
