#include "MeetingPhase.h"

std::optional<MeetingPhase::StatusTexts> MeetingPhase::statusTexts(const QString& generationProgress) const {
    if (active && generating)
        return StatusTexts{QStringLiteral("AI is thinking"), generationProgress};
    if (active && waitingForTranscription)
        return StatusTexts{QStringLiteral("Finalizing transcript"),
                           notesAsked ? QStringLiteral("Preparing notes...")
                                      : QStringLiteral("Transcribing the last words...")};
    if (beingCompleted)
        return StatusTexts{QStringLiteral("Completing transcript"),
                           QStringLiteral("Transcribing what was left when the program last ended...")};
    return std::nullopt;
}
