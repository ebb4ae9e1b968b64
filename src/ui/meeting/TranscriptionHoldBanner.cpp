/*
 * Builds a warning strip from a wrapping label and three buttons, all hidden until a hold arrives.
 * setHold is the one way in: it compares the new hold with the stored one, then derives
 * visibility, text and buttons from it. A button shows only when the hold's remedy calls for it
 * and its callback was supplied, so an empty action leaves no dead button.
 */
#include "TranscriptionHoldBanner.h"

#include "ui/components/Announcer.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRingOverlay.h"
#include "ui/components/PaletteRestyler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TranscriptionHoldBanner::TranscriptionHoldBanner(Actions actions, QWidget* parent)
    : QFrame(parent), m_actions(std::move(actions)), m_text(new QLabel(this)) {
    setObjectName(QStringLiteral("transcriptionHold"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(10);
    // The text names the model, which may be any folder's name.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setObjectName(QStringLiteral("transcriptionHoldText"));
    row->addWidget(m_text, 1);
    // The buttons are made from m_actions, since the parameter was moved from in the initialiser
    // list. The call order is their order from left to right.
    m_openSettings = addButton(QStringLiteral("transcriptionHoldAction"), QStringLiteral("Open Transcription Settings"),
                               m_actions.openTranscriptionSettings);
    m_downloadAgain = addButton(QStringLiteral("transcriptionHoldDownloadAgain"), QStringLiteral("Download Again"),
                                m_actions.downloadAgain);
    m_retry = addButton(QStringLiteral("transcriptionHoldRetry"), QStringLiteral("Try Again"), m_actions.retry);
    PaletteRestyler::attach(this, [this] { restyle(); });
    restyle();
    // Matches the empty m_hold: a first setHold without a hold returns early and would not hide
    // the banner.
    hide();
}

QPushButton* TranscriptionHoldBanner::addButton(const QString& name, const QString& text,
                                                const std::function<void()>& action) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    layout()->addWidget(button);
    static_cast<QHBoxLayout*>(layout())->setAlignment(button, Qt::AlignVCenter);
    // The banner's style sheet reaches the button and drops the style's own focus frame.
    FocusRingOverlay::attach(button, 6);
    // The lambda keeps its own copy of the action, so a later change to m_actions would not reach
    // the button.
    connect(button, &QPushButton::clicked, this, [action] {
        if (action)
            action();
    });
    button->hide();
    return button;
}

void TranscriptionHoldBanner::setHold(const std::optional<TranscriptionHold>& hold) {
    if (hold == m_hold)
        return;
    // Worked out before m_hold is overwritten. A hold that differs only in its remedy changes the
    // buttons without an announcement.
    const bool textChanged = hold && (!m_hold || m_hold->text != hold->text);
    m_hold = hold;
    setVisible(hold.has_value());
    if (!hold)
        return;
    m_text->setText(hold->text);
    using Remedy = TranscriptionHold::Remedy;
    // With every callback set, download shows only the settings button, downloadAgain shows
    // Download Again and Try Again, and any other remedy shows Try Again alone.
    m_openSettings->setVisible(hold->remedy == Remedy::download && m_actions.openTranscriptionSettings);
    m_downloadAgain->setVisible(hold->remedy == Remedy::downloadAgain && m_actions.downloadAgain);
    m_retry->setVisible(hold->remedy != Remedy::download && m_actions.retry);
    // A screen reader is told each new text: an attempt the user asked for, and how it ended.
    if (textChanged)
        Announcer::announce(this, hold->text);
}

void TranscriptionHoldBanner::restyle() {
    setStyleSheet(QStringLiteral("#transcriptionHold { background: %1; border: 1px solid %2; border-radius: 6px; }")
                      .arg(Color::css(Color::withOpacity(Color::warning(), 0.15)),
                           Color::css(Color::withOpacity(Color::warning(), 0.6))));
}
