#include "Debouncer.h"

#include <QTimer>

Debouncer::Debouncer(std::chrono::milliseconds delay, QObject* parent, std::function<void()> action)
    : m_timer(new QTimer(parent)), m_action(std::make_shared<std::function<void()>>(std::move(action))) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(delay);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [action = m_action] { (*action)(); });
}

void Debouncer::schedule() {
    m_timer->start();
}

void Debouncer::flush() {
    if (!m_timer->isActive())
        return;
    m_timer->stop();
    (*m_action)();
}
