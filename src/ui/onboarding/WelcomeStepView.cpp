/*
 * Builds a centred column of symbol, titles, feature list and button, held in the middle by equal
 * stretches at both ends. The titles and the features each have a layout of their own, so their
 * inner spacing is independent of the column's. The view keeps no state: a click on the button
 * goes straight to the coordinator, which decides what follows.
 */
#include "WelcomeStepView.h"

#include "FeatureItem.h"
#include "OnboardingCoordinator.h"
#include "OnboardingStyle.h"
#include "SymbolLabel.h"

#include "ui/components/AppButton.h"
#include "ui/components/Color.h"

#include <QLabel>
#include <QVBoxLayout>

WelcomeStepView::WelcomeStepView(OnboardingCoordinator& coordinator, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(28);
    layout->addStretch(1);
    layout->addWidget(new SymbolLabel(QStringLiteral("waveform.circle.fill"), 92, &Color::primaryAccent, this), 0,
                      Qt::AlignHCenter);

    // The title and its paragraph stay 10 apart in here, while the column counts the pair as one
    // part and puts its 28 around it.
    auto* titles = new QVBoxLayout;
    titles->setSpacing(10);
    titles->addWidget(OnboardingStyle::label(QStringLiteral("Welcome to BrindleQuorum"), 28, QFont::Bold, this), 0,
                      Qt::AlignHCenter);
    titles->addWidget(OnboardingStyle::paragraph(
                          QStringLiteral("Capture every meeting, then leave with transcripts and notes you can trust."),
                          14, &Color::secondaryText, this, 460),
                      0, Qt::AlignHCenter);
    layout->addLayout(titles);

    auto* features = new QWidget(this);
    features->setObjectName(QStringLiteral("featureList"));
    // With a fixed width the list is centred as one block, and its items share a left edge
    // whatever the length of their texts.
    features->setFixedWidth(430);
    auto* list = new QVBoxLayout(features);
    list->setContentsMargins(0, 4, 0, 0);
    list->setSpacing(14);
    list->addWidget(new FeatureItem(QStringLiteral("waveform"), QStringLiteral("Capture system audio + microphone"),
                                    QStringLiteral("Record both sides of the conversation with dependable timing."),
                                    features));
    list->addWidget(new FeatureItem(QStringLiteral("captions.bubble.fill"), QStringLiteral("See transcripts as you speak"),
                                    QStringLiteral("Watch live transcript updates while your meeting is in progress."),
                                    features));
    list->addWidget(new FeatureItem(QStringLiteral("sparkles"), QStringLiteral("Generate structured notes fast"),
                                    QStringLiteral("Turn long meetings into concise summaries and action items in "
                                                   "seconds."),
                                    features));
    layout->addWidget(features, 0, Qt::AlignHCenter);

    auto* start = new AppButton(QStringLiteral("Get Started"), AppButton::ButtonType::primary,
                                AppButton::ButtonSize::large, this);
    start->setObjectName(QStringLiteral("welcomeButton"));
    // Added to the column's spacing of 28, this puts the button 36 below the feature list.
    layout->addSpacing(8);
    layout->addWidget(start, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // The reference is kept for as long as the button lives, so the coordinator must outlive it.
    connect(start, &QPushButton::clicked, this, [&coordinator] { coordinator.nextStep(); });
}
