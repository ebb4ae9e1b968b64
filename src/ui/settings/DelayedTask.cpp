#include "DelayedTask.h"

#include <QTimer>

DelayedTask::DelayedTask(std::chrono::milliseconds delay, std::function<void(DelayedTask& task)> work,
                         QObject* parent)
    : QObject(parent), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    // A precise timer: the debounces are short, and a coarse one may fire 5 % late.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this, work = std::move(work)] { work(*this); });
    m_timer->start(delay);
}

DelayedTask::~DelayedTask() = default;

bool DelayedTask::isWaiting() const {
    return m_timer->isActive();
}
