/*
 * Delays an action with a single-shot timer that schedule() starts and flush() cuts short.
 */
#include "Debouncer.h"

Debouncer::Debouncer(std::chrono::milliseconds delay, QObject* parent, const SingleShotTimer::Factory& timers,
                     std::function<void()> action)
    : m_delay(delay), m_timer(timers(parent)),
      m_action(std::make_shared<std::function<void()>>(std::move(action))) {
    // Captures the shared action, not `this`, so a timer firing after the Debouncer is gone still
    // has a function to call.
    QObject::connect(m_timer, &SingleShotTimer::timeout, m_timer, [action = m_action] { (*action)(); });
}

void Debouncer::schedule() {
    m_timer->start(m_delay);
}

void Debouncer::flush() {
    if (!m_timer->isActive())
        return;
    // Stopped before the action runs, so that it does not run again at the timeout and a
    // schedule() made inside it stays pending.
    m_timer->stop();
    (*m_action)();
}
