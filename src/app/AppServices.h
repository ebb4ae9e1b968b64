#pragma once

#include "platform/RequiredFunction.h"

class DatabaseNotifier;
class MeetingSummaryService;
class NotificationCenter;
class OpenAIManager;
class PermissionsManager;
struct MeetingsListServices;
class PulseAudioContext;
struct OnboardingServices;
class RecordingManager;
class RecordingViewModel;
struct SettingsServices;
class UserDefaults;
class UserNotificationCenter;
class UserNotificationCenterDelegate;

// What the application object wires together: the composition root's services
// (CompositionRoot::services()); a test builds its own.
struct AppServices {
    UserDefaults& defaults;
    NotificationCenter& commandBus;
    RecordingManager& recordingManager;
    OpenAIManager& openAIManager;
    // Both open the notes store the first time (the file on the main thread,
    // its listing on the store's queue); the application asks for the notifier
    // as it makes its window, and for the session once the window is painted.
    RequiredFunction<RecordingViewModel&()> session;
    RequiredFunction<DatabaseNotifier&()> notifier;
    UserNotificationCenter& userNotifications;
    UserNotificationCenterDelegate& notificationDelegate;
    // Creates meeting detection, which polls from then on while it is switched on;
    // none where it is made elsewhere, as a test makes its own.
    std::function<void()> startMeetingDetection = {};
    // What the onboarding works with, around the permissions manager of its showing.
    RequiredFunction<OnboardingServices(PermissionsManager&)> onboarding;
    // The notes generator, which LM Studio is made ready for at launch.
    MeetingSummaryService& summaryService;
    // What the Meetings and Settings tabs work with; both hold the session, so
    // they too are asked for once the window is painted.
    RequiredFunction<MeetingsListServices()> meetingsList;
    RequiredFunction<SettingsServices()> settings;
    // The sound-server connection the permission checks go through.
    PulseAudioContext& soundServer;
};
