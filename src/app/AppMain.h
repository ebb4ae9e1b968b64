#pragma once

#include <functional>

// The program: the application object over the shared services, its window
// shown, the event loop run. `started`, when given, runs once the Qt
// application exists and before anything else (the start-up benchmark
// installs its watch there).
namespace AppMain {
int run(int argc, char** argv, const std::function<void()>& started = {});
}
