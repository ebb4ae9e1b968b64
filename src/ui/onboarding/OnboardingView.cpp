#include "OnboardingView.h"

#include "OnboardingCoordinator.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

OnboardingView::OnboardingView(bool, QWidget* parent)
    : QWidget(parent), m_coordinator(std::make_unique<OnboardingCoordinator>()) {
    setMinimumSize(920, 760);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("Welcome to BrindleQuorum"), this), 0, Qt::AlignHCenter);
    auto* start = new QPushButton(QStringLiteral("Get Started"), this);
    layout->addWidget(start, 0, Qt::AlignHCenter);
    layout->addStretch();
    connect(start, &QPushButton::clicked, this, [this] { m_coordinator->completeOnboarding(); });
}

OnboardingView::~OnboardingView() = default;
