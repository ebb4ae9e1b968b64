/*
 * Installs itself as an event filter on the application object, which must exist before a monitor
 * is made and still exist when it is destroyed.
 */
#include "KeyboardMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

KeyboardMonitor::KeyboardMonitor(std::function<bool(QKeyEvent*)> handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {
    QCoreApplication::instance()->installEventFilter(this);
}

KeyboardMonitor::~KeyboardMonitor() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool KeyboardMonitor::eventFilter(QObject* watched, QEvent* event) {
    // One press can reach the handler twice, first as ShortcutOverride and then as KeyPress, so a
    // handler that acts on keys must check the event's type.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        return m_handler(static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}
