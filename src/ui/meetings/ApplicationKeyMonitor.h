#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

// An application-wide key-down monitor: sees every key press of the
// application before the focused widget does, and Qt's shortcut-override
// question before the menus' shortcuts fire. The handler gets the widget the
// key is meant for and returns true to consume the key; with `perform` false it
// only says whether it would (the override question), and acts when the press
// itself arrives. Installed while the object lives. Main thread only.
class ApplicationKeyMonitor : public QObject {
public:
    using Handler = std::function<bool(QWidget* receiver, const QKeyEvent& event, bool perform)>;

    explicit ApplicationKeyMonitor(Handler handler, QObject* parent = nullptr);
    ~ApplicationKeyMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler m_handler;
};
