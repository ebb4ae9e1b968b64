#pragma once

#include <QString>

// The language codes Whisper knows. The engine ends its process when asked to
// decode in a language outside the model's list, and its API cannot tell the
// list, so requests are checked against this one first.
namespace WhisperLanguages {

bool contains(const QString& code);

} // namespace WhisperLanguages
