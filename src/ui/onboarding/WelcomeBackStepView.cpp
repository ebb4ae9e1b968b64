/*
 * Stacks a symbol, a title, a paragraph and a button in one centred column, with equal stretches
 * above and below, and passes a click on the button to the coordinator as its next step.
 */
#include "WelcomeBackStepView.h"

#include "OnboardingCoordinator.h"
#include "OnboardingStyle.h"
#include "SymbolLabel.h"

#include "ui/components/AppButton.h"
#include "ui/components/Color.h"

#include <QLabel>
#include <QVBoxLayout>

WelcomeBackStepView::WelcomeBackStepView(OnboardingCoordinator& coordinator, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(30);
    layout->addStretch(1);
    layout->addWidget(new SymbolLabel(QStringLiteral("arrow.triangle.2.circlepath"), 80, &Color::primaryAccent, this),
                      0, Qt::AlignHCenter);
    layout->addWidget(OnboardingStyle::label(QStringLiteral("Welcome Back!"), 28, QFont::Bold, this), 0,
                      Qt::AlignHCenter);
    layout->addWidget(OnboardingStyle::paragraph(
                          QStringLiteral("You've reset onboarding. Your meetings and settings are still here, and "
                                         "BrindleQuorum will ask for permissions again if needed."),
                          14, &Color::secondaryText, this, 450),
                      0, Qt::AlignHCenter);
    auto* next = new AppButton(QStringLiteral("Continue"), AppButton::ButtonType::primary,
                               AppButton::ButtonSize::medium, this);
    next->setObjectName(QStringLiteral("welcomeButton"));
    // This comes on top of the layout's spacing of 30, so the button sits 50 below the paragraph.
    // Changing the layout's spacing, as StepGaps does for a step it follows, leaves these 20 as
    // they are.
    layout->addSpacing(20);
    layout->addWidget(next, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // The coordinator is captured by reference, so it must outlive the button.
    connect(next, &QPushButton::clicked, this, [&coordinator] { coordinator.nextStep(); });
}
