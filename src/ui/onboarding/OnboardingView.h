#pragma once

#include <QWidget>

#include <memory>

class OnboardingCoordinator;

// The first-run flow's root view. Owns its coordinator.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingView(bool hasCompletedOnboardingBefore, QWidget* parent = nullptr);
    ~OnboardingView() override;

private:
    std::unique_ptr<OnboardingCoordinator> m_coordinator;
};
