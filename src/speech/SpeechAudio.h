#pragma once

#include "platform/Error.h"

#include <QString>

#include <vector>

// Audio files as the speech worker takes them: mono float samples at 16 kHz.
namespace SpeechAudio {

// Shorter audio is answered with an empty text and never reaches the engine.
constexpr double minimumSeconds = 0.1;

// Reads any file libsndfile knows, mixes the channels down and resamples.
Result<std::vector<float>> read(const QString& path);

} // namespace SpeechAudio
