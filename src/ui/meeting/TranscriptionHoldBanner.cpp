#include "TranscriptionHoldBanner.h"

#include "ui/components/Color.h"
#include "ui/components/FocusRingOverlay.h"
#include "ui/components/PaletteRestyler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TranscriptionHoldBanner::TranscriptionHoldBanner(Actions actions, QWidget* parent)
    : QFrame(parent), m_actions(std::move(actions)), m_text(new QLabel(this)), m_action(new QPushButton(this)) {
    setObjectName(QStringLiteral("transcriptionHold"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(10);
    // The model's failure is the engine's text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setObjectName(QStringLiteral("transcriptionHoldText"));
    row->addWidget(m_text, 1);
    m_action->setObjectName(QStringLiteral("transcriptionHoldAction"));
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    // The banner's style sheet reaches the button and drops the style's own focus frame.
    FocusRingOverlay::attach(m_action, 6);
    connect(m_action, &QPushButton::clicked, this, &TranscriptionHoldBanner::act);
    PaletteRestyler::attach(this, [this] { restyle(); });
    restyle();
    hide();
}

void TranscriptionHoldBanner::setHold(const std::optional<TranscriptionHold>& hold) {
    if (hold == m_hold)
        return;
    m_hold = hold;
    setVisible(hold.has_value());
    if (!hold)
        return;
    m_text->setText(hold->text);
    const bool download = hold->remedy == TranscriptionHold::Remedy::download;
    m_action->setText(download ? QStringLiteral("Open Transcription Settings") : QStringLiteral("Try Again"));
    m_action->setVisible(download ? bool(m_actions.openTranscriptionSettings) : bool(m_actions.retry));
}

void TranscriptionHoldBanner::act() {
    if (!m_hold)
        return;
    const auto& action =
        m_hold->remedy == TranscriptionHold::Remedy::download ? m_actions.openTranscriptionSettings : m_actions.retry;
    if (action)
        action();
}

void TranscriptionHoldBanner::restyle() {
    setStyleSheet(QStringLiteral("#transcriptionHold { background: %1; border: 1px solid %2; border-radius: 6px; }")
                      .arg(Color::css(Color::withOpacity(Color::warning(), 0.15)),
                           Color::css(Color::withOpacity(Color::warning(), 0.6))));
}
