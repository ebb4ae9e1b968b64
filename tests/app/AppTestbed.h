/*
 * Puts the application's services around a test meeting session, so that screens can be built
 * without starting the real program. The members are made from top to bottom and several take
 * references to ones above them, so their order matters. The notification delegate, the update
 * manager and meeting detection are also registered as shared instances. services() then gathers
 * these and the objects of the inherited meeting into one AppServices.
 */
#pragma once

#include "platform/PulseAudioContext.h"
#include "platform/SharedInstance.h"
#include "ui/shell/ShellTestbed.h"

#include "app/AppServices.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "session/DetectionFakes.h"
#include "session/MeetingDetectionService.h"
#include "session/NotificationDelegate.h"
#include "support/RegisteredMeetingScreens.h"
#include "support/RegisteredOnboardingServices.h"
#include "support/RegisteredSettingsServices.h"
#include "updates/PackagedUpdater.h"
#include "updates/UpdateManager.h"

// The shell over a real meeting session (ShellTestbed) with the application's
// own settings and command bus (the standard ones, in that home), and an
// update manager of the packaged kind with its own settings file there, and
// meeting detection over a stand-in desktop, as the screens find them.
struct AppTestbed : ShellTestbed {
    AppTestbed() = default;
    explicit AppTestbed(SessionTestbed::Options waits) : ShellTestbed(std::move(waits)) {}

    NotificationDelegate notificationDelegate{NotificationCenter::defaultCenter()};
    // Declared after the delegate, so it is destroyed before it and the registration ends while
    // the delegate still exists. The other two registrations follow their objects for the same
    // reason.
    const SharedInstance<NotificationDelegate>::Registration registeredDelegate{notificationDelegate};
    // Has to stay above the update manager, whose constructor and whose updater both take it.
    UserDefaults updateDefaults{SettingsFileWriter::shared(),
                                meeting.home.filePath(QStringLiteral("update-defaults.json"))};
    UpdateManager updates{std::make_unique<PackagedUpdater>(updateDefaults), updateDefaults, QStringLiteral("0.1")};
    const SharedInstance<UpdateManager>::Registration registeredUpdates{updates};
    FakeInputDeviceMonitor detectionMicrophone;
    MicrophoneAuthorization detectionMicrophoneAccess{detectionMicrophone};
    FakeWorkspace detectionWorkspace;
    FakeUserNotificationCenter detectionNotifications;
    // The callback at the end ignores the alert and doesn't call its completion, so an alert
    // handed to it gets no answer.
    MeetingDetectionService detection{UserDefaults::standard(), detectionMicrophone, detectionMicrophoneAccess,
                                      detectionWorkspace, detectionNotifications, NotificationCenter::defaultCenter(),
                                      [](const MeetingDetectionAlert&, const MeetingDetectionAlert::Completion&) {}};
    const SharedInstance<MeetingDetectionService>::Registration registeredDetection{detection};

    AppServices services() {
        // The session and the notifier are looked up at each call through the captured testbed,
        // which must therefore outlive the result. The managers and the summary service are
        // dereferenced right here, so they have to exist before this is called.
        return {.defaults = UserDefaults::standard(),
                .commandBus = NotificationCenter::defaultCenter(),
                .recordingManager = *meeting.manager,
                .openAIManager = *meeting.openAI,
                .session = [this]() -> RecordingViewModel& { return *meeting.session; },
                .notifier = [this]() -> DatabaseNotifier& { return meeting.store.notifier(); },
                .userNotifications = notifications,
                .notificationDelegate = notificationDelegate,
                // The testbed's detection is made already.
                .startMeetingDetection = {},
                .onboarding = &registeredOnboardingServices,
                .summaryService = *meeting.summary,
                .meetingsList = [] { return RegisteredMeetingScreens::meetingsList(); },
                .settings = &registeredSettingsServices,
                .soundServer = PulseAudioContext::shared()};
    }
};
