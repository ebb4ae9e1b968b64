/*
 * Ties each transcription engine to its stored text in both directions, with rawValue as the
 * single table that parse searches over allCases. An engine left out of allCases has no way back
 * from its text.
 */
#include "TranscriptionMethod.h"

#include "ai/RawValue.h"

namespace TranscriptionMethods {

QString rawValue(TranscriptionMethod method) {
    switch (method) {
    case TranscriptionMethod::openAI:
        return QStringLiteral("OpenAI API");
    case TranscriptionMethod::whisperKit:
        return QStringLiteral("Whisper (Local)");
    case TranscriptionMethod::fluidAudio:
        return QStringLiteral("Parakeet (Local)");
    }
    return {};
}

std::optional<TranscriptionMethod> parse(const QString& text) {
    return parseRawValue(allCases, &rawValue, text);
}

// Defined by exclusion, so an enumerator added later counts as local unless this test names it.
bool isLocal(TranscriptionMethod method) {
    return method != TranscriptionMethod::openAI;
}

} // namespace TranscriptionMethods
