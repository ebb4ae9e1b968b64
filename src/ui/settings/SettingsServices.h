#pragma once

#include "NetworkReachability.h"
#include "ProviderConnectionTester.h"

#include "ai/OpenRouterModelCatalog.h"
#include "platform/Published.h"
#include "platform/RequiredFunction.h"
#include "platform/SingleShotTimer.h"

#include <functional>
#include <memory>

class MeetingDetectionViewModel;
class MeetingSummaryService;
class NotificationCenter;
class OnDeviceLanguageModel;
class OpenAIManager;
class UpdateManager;
class UserDefaults;

// What the settings screen works with. The application's composition root
// builds it; a test or the gallery brings its own.
struct SettingsServices {
    OpenAIManager& openAIManager;
    MeetingSummaryService& summaryService;
    UserDefaults& defaults;
    NotificationCenter& notificationCenter;
    // True while a meeting is being recorded: the panes that may not change then lock.
    Published<bool>& isRecording;
    const OnDeviceLanguageModel& onDeviceModel;
    // The update manager the advanced pane shows and drives.
    UpdateManager& updateManager;
    // Makes the meeting-detection settings the general pane edits; the screen keeps what it makes.
    RequiredFunction<std::unique_ptr<MeetingDetectionViewModel>()> makeMeetingDetectionViewModel;
    // Whether LM Studio is installed or running; asked on a worker thread.
    // Optional: while none is given the pane never shows LM Studio's install hint.
    std::function<bool()> isLMStudioInstalled = {};
    std::function<std::unique_ptr<NetworkReachability>()> makeReachability = &NetworkReachability::system;
    // Where the providers are asked; empty means where the provider settings say.
    ProviderConnectionTester::BaseURLLookup providerBaseURL = {};
    OpenRouterModelCatalog::Options openRouterCatalog = {};
    // Run the delays of the checks that wait for typing to stop.
    SingleShotTimer::Factory timers = SingleShotTimer::system();
};
