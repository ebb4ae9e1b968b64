#include "OnboardingView.h"

#include "APIKeyStepView.h"
#include "CompletionStepView.h"
#include "OnboardingCoordinator.h"
#include "OnboardingHeader.h"
#include "OnboardingSettings.h"
#include "PermissionsStepView.h"
#include "ProviderKind.h"
#include "StepGaps.h"
#include "WelcomeBackStepView.h"
#include "WelcomeStepView.h"

#include "ai/OpenAIManager.h"
#include "audio/PermissionsManager.h"
#include "platform/UserDefaults.h"
#include "ui/components/AppButton.h"
#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int stepCount = int(OnboardingSteps::allCases.size());

// The first control of `step` that Tab stops at, in its Tab order.
QWidget* firstTabStop(QWidget& step) {
    for (QWidget* widget = step.nextInFocusChain(); widget != &step; widget = widget->nextInFocusChain())
        if (step.isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&step) &&
            widget->isEnabled())
            return widget;
    return nullptr;
}

// The last of `root`'s descendants that can take the keyboard, in the
// window's focus chain, shown or not; null when it has none.
QWidget* lastFocusableIn(QWidget& root) {
    QWidget* last = nullptr;
    for (QWidget* widget = root.nextInFocusChain(); widget != &root; widget = widget->nextInFocusChain())
        if (root.isAncestorOf(widget) && widget->focusPolicy() != Qt::NoFocus)
            last = widget;
    return last;
}
} // namespace

OnboardingView::OnboardingView(bool hasCompletedOnboardingBefore, QWidget* parent, OnboardingServices services)
    : QWidget(parent), m_coordinator(std::make_unique<OnboardingCoordinator>(std::move(services))),
      m_hasCompletedOnboardingBefore(hasCompletedOnboardingBefore), m_header(new OnboardingHeader(this)),
      m_footer(new QWidget(this)),
      m_primaryButton(new AppButton(QString(), AppButton::ButtonType::primary, AppButton::ButtonSize::medium)),
      m_refresh(this, [this] { refresh(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);

    auto* scroll = m_scrollArea = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // No stop of its own before the step's first control: Tab scrolls the
    // control it reaches into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    // Never squeezed below its natural height: a step taller than the window scrolls.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    // Room above the step only: below it the footer's own padding keeps it off
    // the button, and room here too would scroll a step whose controls all fit.
    auto* centred = new QHBoxLayout(content);
    centred->setContentsMargins(20, 24, 20, 0);
    auto* column = new QWidget(content);
    column->setObjectName(QStringLiteral("stepColumn"));
    column->setMaximumWidth(560);
    m_stepFrame = new QVBoxLayout(column);
    m_stepFrame->setContentsMargins(24, 20, 24, 0);
    centred->addWidget(column);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    m_stepGaps = new StepGaps(*scroll);

    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(20, 0, 20, 20);
    footer->addStretch(1);
    m_primaryButton->setParent(m_footer);
    m_primaryButton->setObjectName(QStringLiteral("primaryButton"));
    footer->addWidget(m_primaryButton);
    // A shortcut of its own: a button's text replaces the button's shortcut.
    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), m_primaryButton);
    connect(returnKey, &QShortcut::activated, this, [this] {
        if (m_primaryButton->isVisible() && m_primaryButton->isEnabled())
            m_primaryButton->animateClick();
    });
    layout->addWidget(m_footer);

    connect(m_header, &OnboardingHeader::backRequested, this, [this] { m_coordinator->previousStep(); });
    connect(m_primaryButton, &QPushButton::clicked, this, &OnboardingView::handlePrimaryAction);
    setAutoFillBackground(true);
    PaletteRestyler::attach(this, [this] { restyle(); });
    restyle();

    const auto refreshLater = [this] { m_refresh.schedule(); };
    m_subscriptions.push_back(m_coordinator->subscribeWillChange(refreshLater));
    m_subscriptions.push_back(m_coordinator->openAIManager().subscribeWillChange(refreshLater));
    m_subscriptions.push_back(m_coordinator->permissionsManager().subscribeWillChange(refreshLater));
    // Only a change counts, not the value the coordinator starts with.
    m_subscriptions.push_back(m_coordinator->isOnboardingComplete.subscribe([this, initial = true](bool complete) mutable {
        if (std::exchange(initial, false) || !complete)
            return;
        m_coordinator->services().defaults.set(OnboardingSettings::hasCompletedOnboardingBeforeKey, true);
        m_hasCompletedOnboardingBefore = true;
    }));

    if (m_hasCompletedOnboardingBefore)
        m_coordinator->prepareForReturningUser();
    else
        m_coordinator->resetOnboarding();
    refresh();
}

OnboardingView::~OnboardingView() {
    m_subscriptions.clear();
    // The steps watch the coordinator; they go first.
    delete m_stepView;
}

QAbstractButton* OnboardingView::backButton() const {
    return m_header->backButton();
}

void OnboardingView::restyle() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Color::windowBackground());
    setPalette(palette);
    // A slim bar without arrows, for the rare step taller than the window.
    m_scrollArea->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(Color::css(Color::withOpacity(Color::secondaryText(), 0.5))));
}

QString OnboardingView::primaryButtonTitle() const {
    switch (m_coordinator->currentStep()) {
    case OnboardingStep::apiKey:
        return ProviderKind::isCloud(m_coordinator->openAIManager().selectedProvider()) ? QStringLiteral("Skip")
                                                                         : QStringLiteral("Continue");
    case OnboardingStep::completion:
        return QStringLiteral("Get Started");
    case OnboardingStep::welcome:
    case OnboardingStep::permissions:
        break;
    }
    return QStringLiteral("Continue");
}

// On the permissions step only the two published flags count, not the
// platform's own microphone status.
bool OnboardingView::canProceed() const {
    if (m_coordinator->currentStep() != OnboardingStep::permissions)
        return true;
    const PermissionsManager& permissions = m_coordinator->permissionsManager();
    return permissions.microphonePermissionGranted() && permissions.systemAudioPermissionGranted();
}

// Asked afresh: the button may not yet show a step that has just changed.
void OnboardingView::handlePrimaryAction() {
    if (!canProceed())
        return;
    if (m_coordinator->currentStep() == OnboardingStep::apiKey)
        m_coordinator->continueFromProviderStep();
    else
        m_coordinator->nextStep();
}

void OnboardingView::refresh() {
    const OnboardingStep step = m_coordinator->currentStep();
    const bool welcome = step == OnboardingStep::welcome;
    m_header->setStep(OnboardingSteps::rawValue(step) + 1, stepCount, !welcome);
    const bool stepChanged = m_shownStep != step;
    if (stepChanged)
        showStep(step);
    m_footer->setVisible(!welcome);
    m_primaryButton->setText(primaryButtonTitle());
    m_primaryButton->setEnabled(canProceed());
    m_primaryButton->setDisabledLook(!canProceed());
    m_primaryButton->updateGeometry();
    if (stepChanged)
        giveKeyboardToStep();
}

void OnboardingView::showStep(OnboardingStep step) {
    m_shownStep = step;
    delete m_stepView;
    m_stepView = makeStepView(step);
    m_stepFrame->addWidget(m_stepView, 1);
    m_stepGaps->follow(m_stepView);
    // A new step joins the window's focus chain at its end, after the footer;
    // Tab follows the screen instead: Back, the step's controls, the footer's button.
    if (QWidget* last = lastFocusableIn(*m_stepView))
        QWidget::setTabOrder(last, m_primaryButton);
    // Shown now rather than on the next turn, so that it can take the keyboard at once.
    m_stepView->show();
}

// The welcome and AI steps start with the keyboard on their first control
// (the welcome's own button, which Back has gone from; the key field for a
// cloud provider), the completion step, which has none, on "Get Started".
// The permissions step leaves the keyboard where it is, and hands it on to
// "Continue" once both are granted.
void OnboardingView::giveKeyboardToStep() {
    QWidget* first = nullptr;
    switch (m_coordinator->currentStep()) {
    case OnboardingStep::welcome:
    case OnboardingStep::apiKey:
        first = firstTabStop(*m_stepView);
        break;
    case OnboardingStep::completion:
        first = m_primaryButton;
        break;
    case OnboardingStep::permissions:
        break;
    }
    if (first)
        first->setFocus(Qt::TabFocusReason);
}

QWidget* OnboardingView::makeStepView(OnboardingStep step) {
    OnboardingCoordinator& coordinator = *m_coordinator;
    switch (step) {
    case OnboardingStep::welcome:
        if (m_hasCompletedOnboardingBefore)
            return new WelcomeBackStepView(coordinator);
        return new WelcomeStepView(coordinator);
    case OnboardingStep::permissions: {
        auto* view = new PermissionsStepView(coordinator.permissionsManager(),
                                             coordinator.services().microphoneAuthorization,
                                             coordinator.services().soundSettings, coordinator.services().timers);
        // Qt would hand the keyboard of the last granted row to "Back".
        connect(view, &PermissionsStepView::keyboardDone, m_primaryButton,
                [this] { m_primaryButton->setFocus(Qt::TabFocusReason); });
        return view;
    }
    case OnboardingStep::apiKey:
        return new APIKeyStepView(coordinator, this);
    case OnboardingStep::completion:
        break;
    }
    return new CompletionStepView;
}
