/*
 * Builds the bar above the onboarding's steps once and afterwards changes only its values. New
 * state comes in through setStep, which writes the counter and the progress bar together;
 * counterText and progress read those widgets back, so no second copy of the step can drift from
 * the screen. A press of Back goes out as backRequested and moves nothing here: the owner changes
 * the step and calls setStep again. Colours are kept apart from values, in restyle.
 */
#include "OnboardingHeader.h"

#include "OnboardingStyle.h"

#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"
#include "ui/components/SymbolIcon.h"
#include "ui/components/FocusRingOverlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QSize slotSize(112, 36);
}

OnboardingHeader::OnboardingHeader(QWidget* parent)
    : QWidget(parent), m_back(new QToolButton), m_counter(OnboardingStyle::label(QString(), 12, QFont::DemiBold, this,
                                                                                 &Color::secondaryText)),
      m_progress(new QProgressBar(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 18, 16, 10);

    // Back sits in a slot of fixed size rather than directly in the row, so hiding it leaves the
    // counter where it is.
    auto* backSlot = new QWidget(this);
    backSlot->setFixedSize(slotSize);
    auto* slotLayout = new QHBoxLayout(backSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    // Created without a parent in the initialiser list; from here the slot owns it.
    m_back->setParent(backSlot);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setAutoRaise(true);
    FocusRingOverlay::attach(m_back, 6);
    m_back->setCursor(Qt::PointingHandCursor);
    const QString back = QStringLiteral("Back");
    m_back->setToolTip(back);
    m_back->setAccessibleName(back);
    m_back->setIconSize(QSize(16, 16));
    // A focused text field keeps the left arrow for its cursor.
    m_back->setShortcut(QKeySequence(Qt::Key_Left));
    slotLayout->addWidget(m_back, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(backSlot);
    row->addStretch(1);

    auto* counter = new QVBoxLayout;
    counter->setSpacing(6);
    m_counter->setObjectName(QStringLiteral("stepCounter"));
    counter->addWidget(m_counter, 0, Qt::AlignHCenter);
    m_progress->setObjectName(QStringLiteral("stepProgress"));
    m_progress->setFixedSize(180, 6);
    m_progress->setTextVisible(false);
    counter->addWidget(m_progress, 0, Qt::AlignHCenter);
    row->addLayout(counter);

    row->addStretch(1);
    auto* balance = new QWidget(this);
    balance->setFixedSize(slotSize);
    row->addWidget(balance);

    connect(m_back, &QToolButton::clicked, this, &OnboardingHeader::backRequested);
    PaletteRestyler::attach(this, [this] { restyle(); });
    restyle();
}

void OnboardingHeader::setStep(int number, int count, bool showsBack) {
    m_counter->setText(QStringLiteral("Setup %1 of %2").arg(number).arg(count));
    // The range is set before the value because QProgressBar ignores a value outside its range. It
    // starts at 0, so step 1 of 4 already shows a quarter.
    m_progress->setRange(0, count);
    m_progress->setValue(number);
    // While hidden, the button's left-arrow shortcut does not fire either.
    m_back->setVisible(showsBack);
}

QString OnboardingHeader::counterText() const {
    return m_counter->text();
}

double OnboardingHeader::progress() const {
    // The cast avoids integer division: 3 of 4 gives 0.75, not 0.
    return m_progress->maximum() > 0 ? double(m_progress->value()) / m_progress->maximum() : 0.0;
}

void OnboardingHeader::restyle() {
    m_back->setIcon(SymbolIcon::named(QStringLiteral("chevron.left"), Color::secondaryText()));
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                             "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                  .arg(Color::css(Color::divider()), Color::css(Color::primaryAccent())));
}
