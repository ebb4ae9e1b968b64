#pragma once

#include <QString>

// Carries the first run from welcome to completion. Completing stores the
// chosen data folder under "dataStoragePath" (a default folder when none was
// chosen) and sets "onboardingComplete", which switches the window to the
// main view.
class OnboardingCoordinator {
public:
    OnboardingCoordinator() = default;
    void completeOnboarding(const QString& chosenDataFolder = {});
    static QString defaultDataFolder();
};
