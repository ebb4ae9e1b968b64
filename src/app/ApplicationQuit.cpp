#include "ApplicationQuit.h"

#include "session/RecordingViewModel.h"

#include <QCoreApplication>

namespace ApplicationQuit {

void request(RecordingViewModel& session) {
    static bool savingBeforeQuit = false;
    // A second request while the meeting is saved (a second signal at logout,
    // say) waits for that save: the recording has stopped by then, and
    // quitting at once would lose the meeting.
    if (savingBeforeQuit)
        return;
    if (!session.isRecording()) {
        QCoreApplication::quit();
        return;
    }
    savingBeforeQuit = true;
    session.finishMeeting(false, [](bool saved) {
        savingBeforeQuit = false;
        if (saved)
            QCoreApplication::quit();
    });
}

} // namespace ApplicationQuit
