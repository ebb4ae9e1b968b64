#include "OnboardingCoordinator.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QStandardPaths>

QString OnboardingCoordinator::defaultDataFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("BrindleQuorum"));
}

void OnboardingCoordinator::completeOnboarding(const QString& chosenDataFolder) {
    auto& defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("dataStoragePath"),
                 chosenDataFolder.isEmpty() ? defaultDataFolder() : chosenDataFolder);
    defaults.set(QStringLiteral("onboardingComplete"), true);
}
