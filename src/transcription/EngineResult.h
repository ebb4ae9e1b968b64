#pragma once

#include "TranscriptionError.h"

#include <QString>

#include <functional>
#include <variant>

// What an engine answers for one file: the transcribed text (possibly empty) or an error.
using EngineResult = std::variant<QString, TranscriptionError>;
using EngineCompletion = std::function<void(const EngineResult&)>;
