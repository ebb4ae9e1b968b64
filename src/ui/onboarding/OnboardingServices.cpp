#include "OnboardingServices.h"

#include "ai/OpenAIManager.h"
#include "platform/DesktopSettingsPanel.h"
#include "platform/Paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

OnboardingServices OnboardingServices::onDesktop() {
    OnboardingServices services;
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
