#include "MeetingPhase.h"

std::optional<MeetingPhase::StatusTexts> MeetingPhase::statusTexts(const QString& generationProgress) const {
    if (active && generating)
        return StatusTexts{QStringLiteral("AI is thinking"), generationProgress};
    if (active && waitingForTranscription && notesAsked)
        return StatusTexts{QStringLiteral("Finalizing transcript"), QStringLiteral("Preparing notes...")};
    // Held words are not being transcribed: the stop only saves the meeting.
    if (active && waitingForTranscription && wordsHeld)
        return StatusTexts{QStringLiteral("Saving meeting"),
                           QStringLiteral("Its words are added once the transcription model is ready...")};
    if (active && waitingForTranscription)
        return StatusTexts{QStringLiteral("Finalizing transcript"), QStringLiteral("Transcribing the last words...")};
    // Words left by an earlier run, or held in this one until the model was ready.
    if (beingCompleted)
        return StatusTexts{QStringLiteral("Completing transcript"),
                           QStringLiteral("Adding the words that were not transcribed yet...")};
    return std::nullopt;
}
