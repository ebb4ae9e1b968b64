#include "ThreadPool.h"

#include <QThreadPool>

namespace ThreadPool {

void runUtility(std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); }

} // namespace ThreadPool
