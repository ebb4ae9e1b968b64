#pragma once

#include <QString>

#include <array>
#include <optional>

// The transcription engine, stored under "transcriptionMethod" by its raw value.
enum class TranscriptionMethod { openAI, whisperKit, fluidAudio };

namespace TranscriptionMethods {

inline constexpr std::array<TranscriptionMethod, 3> allCases = {
    TranscriptionMethod::openAI, TranscriptionMethod::whisperKit, TranscriptionMethod::fluidAudio};

// "OpenAI API", "Whisper (Local)", "Parakeet (Local)". The identity of a method is its raw value.
QString rawValue(TranscriptionMethod method);

// Only an exact, case-sensitive raw value gives a method.
std::optional<TranscriptionMethod> parse(const QString& text);

// The two on-device engines.
bool isLocal(TranscriptionMethod method);

} // namespace TranscriptionMethods
