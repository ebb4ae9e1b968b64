/*
 * Supplies the desktop's own sound panel and the default functions of OnboardingServices, by
 * handing each request on to Qt, Paths, OpenAIManager or DesktopSettingsPanel.
 */
#include "OnboardingServices.h"

#include "ai/OpenAIManager.h"
#include "platform/DesktopSettingsPanel.h"
#include "platform/Paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

const DesktopSettingsPanel& OnboardingServices::desktopSoundSettings() {
    // Built on the first call, then shared by later ones.
    static const DesktopSettingsPanel soundSettings = DesktopSettingsPanel::sound();
    return soundSettings;
}

bool OnboardingServices::desktopHasLMStudio() {
    return OpenAIManager::findLMStudioApp().has_value();
}

std::optional<QString> OnboardingServices::desktopDocumentsFolder() {
    const QString folder = Paths::userDocumentsDirectory();
    // mkpath also succeeds when the folder already exists.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return std::nullopt;
    return folder;
}

void OnboardingServices::openInBrowser(const QUrl& url) {
    QDesktopServices::openUrl(url);
}
