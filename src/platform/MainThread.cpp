/*
 * Tells whether the caller is on the application object's thread and queues work to that thread's
 * event loop.
 */
#include "MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace MainThread {

bool isCurrent() {
    auto* app = QCoreApplication::instance();
    // False while no application object exists.
    return app && QThread::currentThread() == app->thread();
}

void post(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void post(QObject* context, std::function<void()> work) {
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace MainThread
