#pragma once

#include <QString>

// The stored settings the onboarding owns; the window reads them to choose
// between the onboarding and the main view.
namespace OnboardingSettings {
// Set to true when the onboarding completes; absent: false, the onboarding shows.
inline const QString onboardingCompleteKey = QStringLiteral("onboardingComplete");
inline constexpr bool onboardingCompleteDefault = false;

// The application's data folder the user chose; absent: none chosen yet.
inline const QString dataStoragePathKey = QStringLiteral("dataStoragePath");

// Set to true once any onboarding has completed, so a later one greets the user
// back; absent: false.
inline const QString hasCompletedOnboardingBeforeKey = QStringLiteral("hasCompletedOnboardingBefore");
inline constexpr bool hasCompletedOnboardingBeforeDefault = false;
} // namespace OnboardingSettings
