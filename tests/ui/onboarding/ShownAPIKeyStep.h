#pragma once

#include "OnboardingTestbed.h"

#include "ui/onboarding/APIKeyStepView.h"
#include "ui/onboarding/OnboardingCoordinator.h"
#include "ui/onboarding/OnboardingStep.h"

#include "support/PostedWork.h"

#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

// The API-key step shown over a test bed of its own and the real coordinator,
// on a host that also takes its toast, once the step's first checks are done.
class ShownAPIKeyStep {
public:
    explicit ShownAPIKeyStep(const QString& provider,
                             const std::function<void(OnboardingTestbed&)>& prepare = {})
        : m_bed(std::make_unique<OnboardingTestbed>(provider)) {
        if (prepare)
            prepare(*m_bed);
        m_coordinator = std::make_unique<OnboardingCoordinator>(m_bed->services());
        // Each check the coordinator runs sets the flag on at its start and off at its
        // end; checks may overlap, so the flag alone can be off while one still runs.
        int checksStarted = 0;
        int checksEnded = 0;
        const auto checks = m_coordinator->isValidatingAPIKey.subscribe(
            [&](bool validating) { ++(validating ? checksStarted : checksEnded); });
        m_coordinator->goToStep(OnboardingStep::apiKey);
        m_host = std::make_unique<QWidget>();
        m_host->resize(600, 900);
        m_step = new APIKeyStepView(*m_coordinator, m_host.get(), m_host.get());
        m_step->resize(560, 900);
        m_host->show();
        // The checks started as the step is made and shown have all ended, and the screen has caught up.
        runPostedWork();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(checksEnded >= checksStarted && !m_coordinator->isValidatingAPIKey(),
                                     20000);
        }();
        runPostedWork();
    }

    OnboardingTestbed& bed() { return *m_bed; }
    OnboardingCoordinator& coordinator() { return *m_coordinator; }
    QWidget& host() { return *m_host; }
    APIKeyStepView& step() { return *m_step; }

private:
    // Destroyed in reverse: the step first, the bed last.
    std::unique_ptr<OnboardingTestbed> m_bed;
    std::unique_ptr<OnboardingCoordinator> m_coordinator;
    std::unique_ptr<QWidget> m_host;
    APIKeyStepView* m_step = nullptr;
};
