/*
 * Reads the session's flags afresh on each call, so run() does nothing if the state has changed
 * since the button was drawn.
 */
#include "GenerateNotesAction.h"

#include "FloatingBarState.h"

#include "session/RecordingViewModel.h"

namespace GenerateNotesAction {

bool canRun(const RecordingViewModel& session) {
    // isGenerateAvailable() does not look at isRecording, so it is tested here as well.
    return session.isRecording() && FloatingBarState::of(session).isGenerateAvailable();
}

void run(RecordingViewModel& session) {
    if (canRun(session))
        session.finishMeeting(true);
}

} // namespace GenerateNotesAction
