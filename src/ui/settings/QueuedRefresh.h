#pragma once

#include <QObject>

#include <functional>

// Runs a view's refresh once after a burst of changes, in a later turn of the
// main loop: published values are delivered before they are stored, so the
// view reads them once the change is complete. The refresh is dropped when the
// context is gone by then. Belongs to the context; main thread only.
class QueuedRefresh {
public:
    QueuedRefresh(QObject* context, std::function<void()> refresh)
        : m_context(context), m_refresh(std::move(refresh)) {}

    void schedule();

private:
    QObject* m_context;
    std::function<void()> m_refresh;
    bool m_pending = false;
};
