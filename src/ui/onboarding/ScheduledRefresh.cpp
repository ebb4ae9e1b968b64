/*
 * Queues a single refresh on the owner's event loop; Qt drops it if the owner is destroyed first.
 */
#include "ScheduledRefresh.h"

ScheduledRefresh::ScheduledRefresh(QObject* owner, std::function<void()> refresh)
    : m_owner(owner), m_refresh(std::move(refresh)) {}

void ScheduledRefresh::schedule() {
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        m_owner,
        [this] {
            // Cleared first, so that a schedule call made during the refresh queues another.
            m_pending = false;
            m_refresh();
        },
        Qt::QueuedConnection);
}
