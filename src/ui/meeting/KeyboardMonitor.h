#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

// An application-wide watch on key presses, installed for as long as it
// lives. The handler sees every key press (and the shortcut check before it)
// before the focused widget does; returning true consumes the event.
//
// Main thread only.
class KeyboardMonitor : public QObject {
    Q_OBJECT
public:
    explicit KeyboardMonitor(std::function<bool(QKeyEvent*)> handler, QObject* parent = nullptr);
    ~KeyboardMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QKeyEvent*)> m_handler;
};
