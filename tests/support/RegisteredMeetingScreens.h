#pragma once

#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "transcription/RecordingManager.h"
#include "ui/meetings/MeetingsListServices.h"

// The meeting screen's and the meetings list's bundles, over what the test
// brings or, without arguments, over what it registered (the session, the
// recording manager and the store) with the application's settings, command
// bus, clipboard and control bar, as the composition root builds them over its own.
namespace RegisteredMeetingScreens {

// With the system clipboard and no control bar.
inline MeetingScreenServices meetingScreen(RecordingViewModel& session, RecordingManager& recordingManager,
                                           DatabaseNotifier& notifier, DatabaseManager& databaseManager,
                                           UserDefaults& defaults, NotificationCenter& commandBus) {
    return {.session = session,
            .recordingManager = recordingManager,
            .databaseManager = databaseManager,
            .notifier = notifier,
            .defaults = defaults,
            .notificationCenter = commandBus,
            .pasteboard = Pasteboard::general()};
}

inline MeetingScreenServices meetingScreen() {
    NotificationCenter& commandBus = NotificationCenter::defaultCenter();
    MeetingScreenServices services =
        meetingScreen(RecordingViewModel::shared(), RecordingManager::shared(), DatabaseNotifier::shared(),
                      DatabaseManager::shared(), UserDefaults::standard(), commandBus);
    services.makeFloatingBar = MeetingScreenServices::activeMeetingFloatingBar(commandBus, services.pasteboard);
    return services;
}

inline MeetingsListServices meetingsList(RecordingViewModel& session, DatabaseNotifier& notifier,
                                         DatabaseManager& databaseManager, NotificationCenter& commandBus,
                                         MeetingScreenServices meetingScreen) {
    return {.session = session,
            .notifier = notifier,
            .databaseManager = databaseManager,
            .notificationCenter = commandBus,
            .meetingScreen = std::move(meetingScreen)};
}

inline MeetingsListServices meetingsList() {
    return meetingsList(RecordingViewModel::shared(), DatabaseNotifier::shared(), DatabaseManager::shared(),
                        NotificationCenter::defaultCenter(), meetingScreen());
}

} // namespace RegisteredMeetingScreens
