#pragma once

#include "platform/SingleShotTimer.h"

#include <QString>

#include <functional>
#include <optional>

class DesktopSettingsPanel;
class MeetingSummaryService;
class MicrophoneAuthorization;
class OnDeviceLanguageModel;
class OpenAIManager;
class PermissionsManager;
class QUrl;
class UserDefaults;

// What the onboarding works with. The application's composition root builds
// it, with a permissions manager that lives as long as the onboarding's
// screen; a test or the gallery brings its own.
struct OnboardingServices {
    // Outlives the coordinator; its checks run while the onboarding shows.
    PermissionsManager* permissionsManager = nullptr;
    OpenAIManager* openAIManager = nullptr;
    MeetingSummaryService* summaryService = nullptr;
    UserDefaults* defaults = nullptr;
    const OnDeviceLanguageModel* onDeviceModel = nullptr;
    const MicrophoneAuthorization* microphoneAuthorization = nullptr;
    const DesktopSettingsPanel* soundSettings = nullptr;
    // Whether LM Studio is installed or running; asked on a worker thread.
    std::function<bool()> isLMStudioInstalled;
    // The user's documents folder, created when missing; nothing when it cannot be had.
    std::function<std::optional<QString>()> documentsFolder;
    // Opens a web page in the user's browser.
    std::function<void(const QUrl&)> openURL;
    // The delays of the steps (the key check's, the toast's, the advance after a passed check).
    SingleShotTimer::Factory timers = SingleShotTimer::system();

    // The desktop's own parts filled in: the sound settings panel, LM Studio's
    // finder, the documents folder and the browser. The services are the caller's to fill.
    static OnboardingServices onDesktop();
};
