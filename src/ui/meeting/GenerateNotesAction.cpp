#include "GenerateNotesAction.h"

#include "session/RecordingViewModel.h"

namespace GenerateNotesAction {

bool canRun(const RecordingViewModel& session) {
    return session.isRecording() && !session.isWaitingForTranscription() && !session.isGeneratingAISummary();
}

void run(RecordingViewModel& session) {
    if (canRun(session))
        session.finishMeeting(true);
}

} // namespace GenerateNotesAction
