#pragma once

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/UserDefaults.h"
#include "ui/onboarding/OnboardingServices.h"

// The onboarding's bundle on the desktop over what the test registered (the
// provider settings, the notes generator, the microphone's access), with
// `permissions` and the application's settings, as the composition root builds
// it over its own.
inline OnboardingServices registeredOnboardingServices(PermissionsManager& permissions) {
    OnboardingServices services = OnboardingServices::onDesktop();
    services.permissionsManager = &permissions;
    services.openAIManager = &OpenAIManager::shared();
    services.summaryService = &MeetingSummaryService::shared();
    services.defaults = &UserDefaults::standard();
    services.onDeviceModel = &OnDeviceLanguageModel::systemDefault();
    services.microphoneAuthorization = &MicrophoneAuthorization::shared();
    return services;
}
