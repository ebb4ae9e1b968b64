#pragma once

#include <functional>

class QObject;

// The main thread runs the Qt event loop; all published state and every view
// change happen there.
namespace MainThread {

bool isCurrent();

// Queues work to run on the main thread's event loop, also when called from it.
void post(std::function<void()> work);

// As post(), but the work is dropped when `context` is destroyed before it runs.
// `context` must live on the main thread.
void post(QObject* context, std::function<void()> work);

} // namespace MainThread
