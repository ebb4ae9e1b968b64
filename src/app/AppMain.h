#pragma once

#include <functional>

// The program: the one instance of the session (a second launch hands over to
// it), the application object over the shared services with its delegate, its
// window shown, the event loop run. `started`, when given, runs once the Qt
// application exists and before anything else (the start-up benchmark
// installs its watch there).
namespace AppMain {
int run(int argc, char** argv, const std::function<void()>& started = {});
}
