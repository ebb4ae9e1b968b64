#pragma once

#include <QObject>

#include <functional>

// One refresh on the next turn of the event loop, however often it is asked
// for before then. Published properties tell their subscribers before they
// store a new value, so a view refreshes once the change is complete.
class ScheduledRefresh {
public:
    ScheduledRefresh(QObject* owner, std::function<void()> refresh);

    void schedule();

private:
    QObject* m_owner;
    std::function<void()> m_refresh;
    bool m_pending = false;
};
