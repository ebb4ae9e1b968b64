#pragma once

#include "platform/SingleShotTimer.h"
#include "ui/meeting/MeetingScreenServices.h"

class DatabaseManager;
class DatabaseNotifier;
class NotificationCenter;
class RecordingViewModel;

// What the meetings list works with, and what the meeting screens it opens
// work with. The application's composition root builds it; a test or the
// gallery brings its own. All of them must outlive the list.
struct MeetingsListServices {
    RecordingViewModel& session;
    DatabaseNotifier& notifier;
    DatabaseManager& databaseManager;
    NotificationCenter& notificationCenter;
    MeetingScreenServices meetingScreen;
    // The list's delays (the search after typing).
    SingleShotTimer::Factory timers = SingleShotTimer::system();
};
