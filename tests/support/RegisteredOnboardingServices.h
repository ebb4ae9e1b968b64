#pragma once

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/UserDefaults.h"
#include "ui/onboarding/OnboardingServices.h"

// The onboarding's bundle over what the test brings, with the desktop's
// functions (LM Studio's finder, the documents folder, the browser) until the
// test gives its own.
inline OnboardingServices onboardingServices(PermissionsManager& permissions, OpenAIManager& openAI,
                                             MeetingSummaryService& summary, UserDefaults& defaults,
                                             const OnDeviceLanguageModel& onDeviceModel,
                                             const MicrophoneAuthorization& microphone,
                                             const DesktopSettingsPanel& soundSettings) {
    return {.permissionsManager = permissions,
            .openAIManager = openAI,
            .summaryService = summary,
            .defaults = defaults,
            .onDeviceModel = onDeviceModel,
            .microphoneAuthorization = microphone,
            .soundSettings = soundSettings};
}

// On the desktop over what the test registered (the provider settings, the
// notes generator, the microphone's access), with `permissions` and the
// application's settings, as the composition root builds it over its own.
inline OnboardingServices registeredOnboardingServices(PermissionsManager& permissions) {
    return onboardingServices(permissions, OpenAIManager::shared(), MeetingSummaryService::shared(),
                              UserDefaults::standard(), OnDeviceLanguageModel::systemDefault(),
                              MicrophoneAuthorization::shared(), OnboardingServices::desktopSoundSettings());
}
