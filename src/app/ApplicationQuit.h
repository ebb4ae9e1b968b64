#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class RecordingViewModel;

// Ending the application from a menu, the tray or the desktop: a meeting still
// recording, or finishing after its stop, is saved first, then the quit waits
// while its chunks still owe their words (RecordingViewModel::finishBeforeQuit);
// all of it ends by a limit counted from the request, what is still owed then
// being transcribed at the next start. When the meeting's save fails the
// application stays open with the meeting, and the session says why. A quit
// that will wait says so in the window and the tray as soon as it is asked
// for, with its limit, until the application ends or the quit is called off.
// Its two limits, below, are the only ones a quit has. Main thread only.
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
    // The text to show while the quit waits; empty once it no longer does
    // (the application ends, or a failed save calls the quit off).
    void waiting(const QString& text);
};
Progress& progress();

void request(RecordingViewModel& session, std::chrono::milliseconds limit = userLimit);

} // namespace ApplicationQuit
