#pragma once

#include "platform/SingleShotTimer.h"

#include <QString>

#include <functional>

class DatabaseManager;
class DatabaseNotifier;
class NotificationCenter;
class Pasteboard;
class QWidget;
class RecordingManager;
class RecordingViewModel;
class UserDefaults;

// What the meeting screen works with: the meeting session, the recording
// manager, the notes store, the settings, the command bus and the clipboard.
// The application's composition root builds it; a test builds the screen over
// its own. All of them must outlive the screen.
struct MeetingScreenServices {
    // Builds the running meeting's control bar, pinned to the bottom of the
    // screen while the screen's meeting is starting, recording, finishing or
    // generating notes; no bar while none is given.
    using FloatingBarFactory = std::function<QWidget*(RecordingViewModel& session, QWidget* parent)>;

    RecordingViewModel& session;
    RecordingManager& recordingManager;
    DatabaseManager& databaseManager;
    DatabaseNotifier& notifier;
    UserDefaults& defaults;
    NotificationCenter& notificationCenter;
    Pasteboard& pasteboard;
    // Optional: a screen shown without the running meeting's controls (a test's) leaves it empty.
    FloatingBarFactory makeFloatingBar = {};
    // Opens Settings › Transcription, where a local model is downloaded; a
    // screen without it offers no way there.
    std::function<void()> openTranscriptionSettings = {};
    // Where the editor themes are read from (the application's resources).
    QString themeFolder = QStringLiteral(":/editor-themes");
    // The screen's delays (the save one second after the last change).
    SingleShotTimer::Factory timers = SingleShotTimer::system();

    // The running meeting's control bar of the application (ActiveMeetingFloatingBar),
    // posting its commands on `commandBus` and copying to `pasteboard`; both outlive the bars.
    static FloatingBarFactory activeMeetingFloatingBar(NotificationCenter& commandBus, Pasteboard& pasteboard);
};
