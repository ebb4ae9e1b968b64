#pragma once

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "platform/NotificationCenter.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "session/MeetingDetectionService.h"
#include "session/MeetingDetectionViewModel.h"
#include "session/RecordingViewModel.h"
#include "ui/onboarding/OnboardingServices.h"
#include "ui/settings/SettingsServices.h"
#include "updates/UpdateManager.h"

// The settings screen's bundle over what the test brings; the test gives the
// other functions it needs (LM Studio's finder, the network's reachability, ...).
inline SettingsServices
settingsServices(OpenAIManager& openAI, MeetingSummaryService& summary, UserDefaults& defaults,
                 NotificationCenter& commandBus, Published<bool>& isRecording,
                 const OnDeviceLanguageModel& onDeviceModel, UpdateManager& updates,
                 std::function<std::unique_ptr<MeetingDetectionViewModel>()> makeMeetingDetectionViewModel) {
    return {.openAIManager = openAI,
            .summaryService = summary,
            .defaults = defaults,
            .notificationCenter = commandBus,
            .isRecording = isRecording,
            .onDeviceModel = onDeviceModel,
            .updateManager = updates,
            .makeMeetingDetectionViewModel = std::move(makeMeetingDetectionViewModel)};
}

// Over what the test registered (the provider settings, the notes generator,
// the session, the update manager and meeting detection), with the
// application's settings, command bus and notifications, as the composition
// root builds it over its own.
inline SettingsServices registeredSettingsServices() {
    SettingsServices services = settingsServices(
        OpenAIManager::shared(), MeetingSummaryService::shared(), UserDefaults::standard(),
        NotificationCenter::defaultCenter(), RecordingViewModel::shared().isRecording,
        OnDeviceLanguageModel::systemDefault(), UpdateManager::shared(), [] {
            return std::make_unique<MeetingDetectionViewModel>(MeetingDetectionService::shared(),
                                                               UserDefaults::standard(),
                                                               UserNotificationCenter::current());
        });
    services.isLMStudioInstalled = &OnboardingServices::desktopHasLMStudio;
    return services;
}
