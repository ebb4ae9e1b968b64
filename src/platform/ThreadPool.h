#pragma once

#include <functional>

// The shared pool for short background work that has no queue of its own
// (handing finished chunks over, one-off blocking calls).
namespace ThreadPool {

void runUtility(std::function<void()> work);

// Waits until the work run so far has ended, for an owner whose work may still
// be using it. Main thread; never from the pool's own work.
void waitForUtilityWork();

} // namespace ThreadPool
