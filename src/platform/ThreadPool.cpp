/*
 * Forwards to Qt's global thread pool, so waiting covers other users' work there too.
 */
#include "ThreadPool.h"

#include <QThreadPool>

namespace ThreadPool {

void runUtility(std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); }

void waitForUtilityWork() {
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace ThreadPool
