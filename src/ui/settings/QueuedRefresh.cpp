/*
 * Folds schedule() calls into one queued refresh; the flag clears before the refresh runs, so
 * changes made during it queue another.
 */
#include "QueuedRefresh.h"

void QueuedRefresh::schedule() {
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_pending = false;
            m_refresh();
        },
        Qt::QueuedConnection);
}
