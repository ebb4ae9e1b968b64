/*
 * Gathers the application-wide objects the settings screen works with into one bundle, along with
 * two callables: one makes a new meeting-detection model on each call, the other reports whether
 * the LM Studio app is found. Members not named here, such as the reachability factory and the
 * timers, keep the defaults of their declarations.
 */
#include "SettingsServices.h"

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "platform/NotificationCenter.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/UserDefaults.h"
#include "session/MeetingDetectionViewModel.h"
#include "session/RecordingViewModel.h"
#include "updates/UpdateManager.h"

SettingsServices SettingsServices::shared() {
    SettingsServices services;
    services.openAIManager = &OpenAIManager::shared();
    services.summaryService = &MeetingSummaryService::shared();
    services.defaults = &UserDefaults::standard();
    services.notificationCenter = &NotificationCenter::defaultCenter();
    services.isRecording = &RecordingViewModel::shared().isRecording;
    services.onDeviceModel = &OnDeviceLanguageModel::systemDefault();
    services.updateManager = &UpdateManager::shared();
    services.makeMeetingDetectionViewModel = [] { return std::make_unique<MeetingDetectionViewModel>(); };
    services.isLMStudioInstalled = [] { return OpenAIManager::findLMStudioApp().has_value(); };
    return services;
}
