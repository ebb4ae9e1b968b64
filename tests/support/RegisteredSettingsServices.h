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
#include "ui/settings/SettingsServices.h"
#include "updates/UpdateManager.h"

// The settings screen's bundle over what the test registered (the provider
// settings, the notes generator, the session, the update manager and meeting
// detection), with the application's settings, command bus and notifications,
// as the composition root builds it over its own.
inline SettingsServices registeredSettingsServices() {
    SettingsServices services;
    services.openAIManager = &OpenAIManager::shared();
    services.summaryService = &MeetingSummaryService::shared();
    services.defaults = &UserDefaults::standard();
    services.notificationCenter = &NotificationCenter::defaultCenter();
    services.isRecording = &RecordingViewModel::shared().isRecording;
    services.onDeviceModel = &OnDeviceLanguageModel::systemDefault();
    services.updateManager = &UpdateManager::shared();
    services.makeMeetingDetectionViewModel = [] {
        return std::make_unique<MeetingDetectionViewModel>(MeetingDetectionService::shared(), UserDefaults::standard(),
                                                           UserNotificationCenter::current());
    };
    services.isLMStudioInstalled = [] { return OpenAIManager::findLMStudioApp().has_value(); };
    return services;
}
