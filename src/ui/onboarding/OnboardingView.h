#pragma once

#include "OnboardingServices.h"
#include "OnboardingStep.h"
#include "ScheduledRefresh.h"

#include "platform/Subscription.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class AppButton;
class OnboardingCoordinator;
class OnboardingHeader;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class StepGaps;

// The first run's window content: a header with Back, the step counter and a
// progress bar; the current step, at most 560 wide; and a footer whose primary
// button (Return) moves the flow on. The welcome steps carry their own button
// and have neither Back nor footer. Tab goes as the screen reads on every
// step: Back, the step's controls, the footer's button. The welcome and AI steps start with
// the keyboard on their first control, the completion step on the footer's button. Owns the one coordinator of the flow,
// which it starts when made: afresh, or for a user who completed it before.
// When the onboarding completes it stores that it has completed once before.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    OnboardingView(bool hasCompletedOnboardingBefore, QWidget* parent, OnboardingServices services);
    ~OnboardingView() override;

    OnboardingCoordinator& coordinator() const { return *m_coordinator; }
    QString primaryButtonTitle() const;
    bool canProceed() const;

    OnboardingHeader* header() const { return m_header; }
    QAbstractButton* backButton() const;
    AppButton* primaryButton() const { return m_primaryButton; }
    QWidget* footer() const { return m_footer; }
    // The current step's view.
    QWidget* stepView() const { return m_stepView; }
    // The gaps between its parts, closed up in a short window.
    const StepGaps& stepGaps() const { return *m_stepGaps; }

private:
    void refresh();
    void showStep(OnboardingStep step);
    void giveKeyboardToStep();
    QWidget* makeStepView(OnboardingStep step);
    void handlePrimaryAction();
    void restyle();

    std::unique_ptr<OnboardingCoordinator> m_coordinator;
    bool m_hasCompletedOnboardingBefore;
    OnboardingHeader* m_header;
    QScrollArea* m_scrollArea = nullptr;
    StepGaps* m_stepGaps = nullptr;
    QVBoxLayout* m_stepFrame;
    QWidget* m_stepView = nullptr;
    std::optional<OnboardingStep> m_shownStep;
    QWidget* m_footer;
    AppButton* m_primaryButton;
    ScheduledRefresh m_refresh;
    std::vector<Subscription> m_subscriptions;
};
