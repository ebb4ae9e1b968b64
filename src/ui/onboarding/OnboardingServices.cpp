#include "OnboardingServices.h"

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "platform/DesktopSettingsPanel.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

OnboardingServices OnboardingServices::shared(PermissionsManager& permissions) {
    OnboardingServices services;
    services.permissionsManager = &permissions;
    services.openAIManager = &OpenAIManager::shared();
    services.summaryService = &MeetingSummaryService::shared();
    services.defaults = &UserDefaults::standard();
    services.onDeviceModel = &OnDeviceLanguageModel::systemDefault();
    services.microphoneAuthorization = &MicrophoneAuthorization::shared();
    static const DesktopSettingsPanel soundSettings = DesktopSettingsPanel::sound();
    services.soundSettings = &soundSettings;
    services.isLMStudioInstalled = [] { return OpenAIManager::findLMStudioApp().has_value(); };
    services.documentsFolder = []() -> std::optional<QString> {
        const QString folder = Paths::userDocumentsDirectory();
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return std::nullopt;
        return folder;
    };
    services.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return services;
}
