#include "ApplicationQuit.h"

#include "session/RecordingViewModel.h"

#include <QCoreApplication>

namespace ApplicationQuit {

void request(RecordingViewModel& session) {
    static bool savingBeforeQuit = false;
    if (!session.isRecording()) {
        QCoreApplication::quit();
        return;
    }
    if (std::exchange(savingBeforeQuit, true))
        return;
    session.finishMeeting(false, [](bool saved) {
        savingBeforeQuit = false;
        if (saved)
            QCoreApplication::quit();
    });
}

} // namespace ApplicationQuit
