#include "ApplicationQuit.h"

#include "session/RecordingViewModel.h"

#include <QCoreApplication>

namespace ApplicationQuit {

void request(RecordingViewModel& session) {
    static bool savingBeforeQuit = false;
    // A second request while the meeting is saved (a second signal at logout,
    // say) waits for that save: quitting at once would lose what the finish
    // is still adding.
    if (savingBeforeQuit)
        return;
    savingBeforeQuit = true;
    session.finishBeforeQuit([](bool saved) {
        savingBeforeQuit = false;
        if (saved)
            QCoreApplication::quit();
    });
}

} // namespace ApplicationQuit
