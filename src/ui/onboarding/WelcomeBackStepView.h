#pragma once

#include <QWidget>

class OnboardingCoordinator;

// The first step for a user who has been through the onboarding before and
// reset it: their meetings and settings are still there; "Continue" moves on.
class WelcomeBackStepView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeBackStepView(OnboardingCoordinator& coordinator, QWidget* parent = nullptr);
};
