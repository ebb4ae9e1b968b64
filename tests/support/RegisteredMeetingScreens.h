#pragma once

#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "transcription/RecordingManager.h"
#include "ui/meetings/MeetingsListServices.h"

// The meeting screen's and the meetings list's bundles over what the test
// registered (the session, the recording manager and the store), with the
// application's settings, command bus, clipboard and control bar, as the
// composition root builds them over its own.
namespace RegisteredMeetingScreens {

inline MeetingScreenServices meetingScreen() {
    NotificationCenter& commandBus = NotificationCenter::defaultCenter();
    Pasteboard& pasteboard = Pasteboard::general();
    return {&RecordingViewModel::shared(),
            &RecordingManager::shared(),
            &DatabaseManager::shared(),
            &DatabaseNotifier::shared(),
            &UserDefaults::standard(),
            &commandBus,
            &pasteboard,
            MeetingScreenServices::activeMeetingFloatingBar(commandBus, pasteboard)};
}

inline MeetingsListServices meetingsList() {
    MeetingsListServices services;
    services.session = &RecordingViewModel::shared();
    services.notifier = &DatabaseNotifier::shared();
    services.databaseManager = &DatabaseManager::shared();
    services.notificationCenter = &NotificationCenter::defaultCenter();
    services.meetingScreen = meetingScreen();
    return services;
}

} // namespace RegisteredMeetingScreens
