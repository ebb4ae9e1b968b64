#pragma once

#include <QWidget>

class OnboardingCoordinator;

// The first step for a first-time user: what the application does, and
// "Get Started", the only way on from here.
class WelcomeStepView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeStepView(OnboardingCoordinator& coordinator, QWidget* parent = nullptr);
};
