#include "Debouncer.h"

#include <QTimer>

Debouncer::Debouncer(std::chrono::milliseconds delay, QObject* parent, std::function<void()> action)
    : m_timer(new QTimer(parent)) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(delay);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(action));
}

void Debouncer::schedule() {
    m_timer->start();
}
