#pragma once

#include <QObject>
#include <QString>

#include <algorithm>
#include <chrono>

class RecordingViewModel;

// Ending the application from a menu, the tray or the desktop: a meeting still
// recording, or finishing after its stop, or left unsaved by a failed save, is
// saved first, then the quit waits while its chunks still owe their words
// (RecordingViewModel::finishBeforeQuit); all of it ends by a limit counted
// from the request, what is still owed then being transcribed at the next
// start. When the meeting's save fails, or the store has not answered it by
// the limit, the quit is called off: the application stays open with the
// meeting, the session says why the save failed, and the window says that
// the program did not quit, and what to do, until the next quit or the user
// dismisses it. A quit that will wait says so in the window and the
// tray as soon as it is asked for, with its limit, until the application ends
// or the quit is called off. No meeting starts while it runs. Its two limits,
// below, are the only ones a quit has; what the program still does after its
// event loop has ended counts within them (timeLeft()). Main thread only.
namespace ApplicationQuit {

// Quit from the menu or the tray: a user who asked to quit accepts a short
// wait that is shown, not a program that seems stuck.
constexpr std::chrono::seconds userLimit{15};
// A logout's SIGTERM (or SIGINT, SIGHUP): systemd gives a session's
// processes 90 s by default before SIGKILL, but distributions and session
// managers often cut that to 10 to 45 s, and a program killed mid-save loses
// more than one left to the next start; 8 s fits within all of them.
constexpr std::chrono::seconds signalLimit{8};

// Tells the window and the tray what a quit is waiting for.
class Progress : public QObject {
    Q_OBJECT
signals:
    // The text to show while the quit waits; empty once there is nothing to
    // say (the application ends, the quit is called off, or the next quit
    // waits for nothing).
    void waiting(const QString& text);
    // The quit was called off, and why: the program stays, so its window
    // comes back, even where the user had closed it (the only way back on a
    // desktop without a tray), and says why until the user dismisses it or
    // the next quit waits.
    void calledOff(const QString& why);
};
Progress& progress();

void request(RecordingViewModel& session, std::chrono::milliseconds limit = userLimit);

// What is left of the limit of the quit that ended the event loop, at most
// `atMost`: what the program may still wait for as it ends (the keychain's
// saves) without going past the limit the window announced. `atMost` when no
// quit was asked for.
std::chrono::milliseconds timeLeft(std::chrono::milliseconds atMost);

} // namespace ApplicationQuit
