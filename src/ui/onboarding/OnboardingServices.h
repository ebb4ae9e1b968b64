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
// screen; a test or the gallery brings its own. All of them outlive the
// coordinator. The functions are the desktop's own unless a test gives others.
struct OnboardingServices {
    // Its checks run while the onboarding shows.
    PermissionsManager& permissionsManager;
    OpenAIManager& openAIManager;
    MeetingSummaryService& summaryService;
    UserDefaults& defaults;
    const OnDeviceLanguageModel& onDeviceModel;
    const MicrophoneAuthorization& microphoneAuthorization;
    // The desktop's is desktopSoundSettings().
    const DesktopSettingsPanel& soundSettings;
    // Whether LM Studio is installed or running; asked on a worker thread.
    std::function<bool()> isLMStudioInstalled = &desktopHasLMStudio;
    // The user's documents folder, created when missing; nothing when it cannot be had.
    std::function<std::optional<QString>()> documentsFolder = &desktopDocumentsFolder;
    // Opens a web page in the user's browser.
    std::function<void(const QUrl&)> openURL = &openInBrowser;
    // The delays of the steps (the key check's, the toast's, the advance after a passed check).
    SingleShotTimer::Factory timers = SingleShotTimer::system();

    // The desktop's sound settings panel; lives as long as the program.
    static const DesktopSettingsPanel& desktopSoundSettings();
    static bool desktopHasLMStudio();
    static std::optional<QString> desktopDocumentsFolder();
    static void openInBrowser(const QUrl& url);
};
