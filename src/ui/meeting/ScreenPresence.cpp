/*
 * Turns Qt events of a screen and of its top-level window into signals. Each show that the
 * application causes looks the window up again, so close requests are reported from the window the
 * screen was last shown in.
 */
#include "ScreenPresence.h"

#include <QEvent>
#include <QWidget>

ScreenPresence::ScreenPresence(QWidget& screen) : m_screen(screen) {
    m_screen.installEventFilter(this);
}

void ScreenPresence::watchWindow() {
    QWidget* top = m_screen.window();
    if (top == &m_screen || top == m_window)
        return;
    // The QPointer is null once the old window is destroyed, so no filter is removed from a dead
    // object.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    top->installEventFilter(this);
}

bool ScreenPresence::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_screen && !event->spontaneous()) {
        if (event->type() == QEvent::Show) {
            watchWindow();
            emit appeared();
        } else if (event->type() == QEvent::Hide) {
            emit disappeared();
        }
    } else if (watched == m_window && event->type() == QEvent::Close) {
        emit windowClosing();
    }
    return QObject::eventFilter(watched, event);
}
