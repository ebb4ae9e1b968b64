#pragma once

#include "EngineResult.h"

#include <chrono>

// A recognizer that never answers must cost only its own file. The returned
// completion may be called on any thread and any number of times; `completion`
// runs exactly once, on the main thread: with the first answer, or with an
// apiError when none has come within `timeout`.
namespace RecognizerDeadline {

EngineCompletion withDeadline(std::chrono::milliseconds timeout, EngineCompletion completion);

} // namespace RecognizerDeadline
