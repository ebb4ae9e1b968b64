#pragma once

#include <functional>

// The shared pool for short background work that has no queue of its own
// (handing finished chunks over, one-off blocking calls).
namespace ThreadPool {

void runUtility(std::function<void()> work);

} // namespace ThreadPool
