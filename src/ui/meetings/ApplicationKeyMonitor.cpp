#include "ApplicationKeyMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

ApplicationKeyMonitor::ApplicationKeyMonitor(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {
    QCoreApplication::instance()->installEventFilter(this);
}

ApplicationKeyMonitor::~ApplicationKeyMonitor() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool ApplicationKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::ShortcutOverride)
        return false;
    // A key reaches the window object first and then its focus widget; only the
    // widget's delivery counts, so each key is decided once.
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (!receiver || !m_handler(receiver, *static_cast<QKeyEvent*>(event), press))
        return false;
    event->accept();
    return true;
}
