/*
 * Turns a model's flags, title and progress fraction into one card. setStatus stores the state,
 * flags and badge, updates texts and visibility, then calls restyle, which draws symbols and
 * colours from those stored values. Palette and enabled changes can therefore call restyle again
 * without new input. The failure message travels separately through setFailureMessage, and the
 * buttons merely emit signals for the owner to act on.
 */
#include "WhisperModelStatusCard.h"

#include "SettingsResultView.h"
#include "SettingsStyle.h"

#include "ui/components/AppButton.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRingOverlay.h"
#include "ui/components/PaletteRestyler.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace WhisperModelStatus;

namespace {
// QProgressBar counts in integers, so the 0 to 1 fraction is scaled to thousandths: 0.25 becomes
// 250.
constexpr int progressSteps = 1000;
} // namespace

// The initialisers rely on the declaration order in the header: m_symbol, m_progressRow and
// m_badgeRow must be declared before the members built with them as parent.
WhisperModelStatusCard::WhisperModelStatusCard(QWidget* parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_symbolOpacity(new QGraphicsOpacityEffect(m_symbol)),
      m_pulse(new QVariantAnimation(this)), m_title(SettingsStyle::plainLabel(QString(), this)),
      m_detail(SettingsStyle::secondaryLabel(QString(), this)), m_progressRow(new QWidget(this)),
      m_progress(new QProgressBar(m_progressRow)),
      m_progressText(SettingsStyle::secondaryLabel(QString(), m_progressRow, false)),
      m_failure(new SettingsResultView(this)),
      m_downloadButton(new AppButton(QStringLiteral("Download Model"), AppButton::ButtonType::primary,
                                     AppButton::ButtonSize::small, this)),
      m_refreshButton(new QPushButton(QStringLiteral("Refresh Status"), this)), m_badgeRow(new QWidget(this)),
      m_badgeSymbol(new QLabel(m_badgeRow)), m_badgeText(SettingsStyle::plainLabel(QString(), m_badgeRow, false)) {
    m_title->setObjectName(QStringLiteral("modelStatusTitle"));
    m_detail->setObjectName(QStringLiteral("modelStatusDetail"));
    m_progressRow->setObjectName(QStringLiteral("modelProgressRow"));
    m_progressText->setObjectName(QStringLiteral("modelProgressText"));
    m_failure->setObjectName(QStringLiteral("modelDownloadFailure"));
    // A failure says what to do: read in full.
    m_failure->setWrapped();
    m_downloadButton->setObjectName(QStringLiteral("downloadModelButton"));
    m_refreshButton->setObjectName(QStringLiteral("refreshStatusButton"));
    FocusRingOverlay::attach(m_refreshButton, SettingsStyle::buttonRadius);
    m_badgeRow->setObjectName(QStringLiteral("modelBadge"));
    m_badgeText->setObjectName(QStringLiteral("modelBadgeText"));

    m_symbol->setFixedSize(24, 24);
    m_symbol->setGraphicsEffect(m_symbolOpacity);
    m_pulse->setDuration(1200);
    // Opacity runs 1.0, 0.4, 1.0 over the 1200 ms. Equal ends let a repeating pulse loop without a
    // jump and leave the symbol fully opaque after a single one.
    m_pulse->setKeyValueAt(0, 1.0);
    m_pulse->setKeyValueAt(0.5, 0.4);
    m_pulse->setKeyValueAt(1, 1.0);
    connect(m_pulse, &QVariantAnimation::valueChanged, m_symbolOpacity,
            [this](const QVariant& value) { m_symbolOpacity->setOpacity(value.toDouble()); });
    m_title->setFont(SettingsStyle::font(this, 14, QFont::DemiBold));
    m_detail->setFont(SettingsStyle::font(this, 12));
    m_progressText->setFont(SettingsStyle::font(this, 11));
    m_badgeText->setFont(SettingsStyle::font(this, 12));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    auto* status = new QHBoxLayout;
    status->setSpacing(12);
    status->addWidget(m_symbol, 0, Qt::AlignTop);
    status->addLayout(texts, 1);

    m_progress->setRange(0, progressSteps);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    auto* progress = new QVBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    progress->addWidget(m_progress);
    progress->addWidget(m_progressText);

    m_badgeSymbol->setFixedSize(14, 14);
    auto* badge = new QHBoxLayout(m_badgeRow);
    badge->setContentsMargins(0, 0, 0, 0);
    badge->setSpacing(6);
    badge->addWidget(m_badgeSymbol);
    badge->addWidget(m_badgeText);

    // The text's own width plus 32 pixels, so the label keeps room at its sides whatever the font.
    m_refreshButton->setMinimumWidth(m_refreshButton->fontMetrics().horizontalAdvance(m_refreshButton->text()) + 32);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addWidget(m_downloadButton);
    actions->addWidget(m_refreshButton);
    actions->addWidget(m_badgeRow);
    actions->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    layout->addLayout(status);
    layout->addWidget(m_progressRow);
    layout->addWidget(m_failure);
    layout->addLayout(actions);

    connect(m_downloadButton, &QPushButton::clicked, this, &WhisperModelStatusCard::downloadRequested);
    connect(m_refreshButton, &QPushButton::clicked, this, &WhisperModelStatusCard::refreshRequested);
    PaletteRestyler::attach(this, [this] { restyle(); });
    // Both calls bring the row visibility, texts and colours into line with an empty status before
    // the owner supplies a real one.
    setFailureMessage(QString());
    setStatus(QString(), {}, 0);
}

void WhisperModelStatusCard::setStatus(const QString& modelTitle, const Flags& flags, float progress) {
    const State previous = m_state;
    // Qualified because the member state() hides the namespace function of the same name inside
    // this class.
    m_state = WhisperModelStatus::state(flags);
    m_flags = flags;
    m_badge = badge(flags);
    m_title->setText(title(m_state, modelTitle));
    m_detail->setText(detail(m_state));
    // Follows the flag itself, not the derived state.
    m_progressRow->setVisible(flags.isDownloading);
    // Clamped before scaling, so 0.5 gives 500 and 1.2 gives 1000. The text below receives the
    // unclamped value.
    m_progress->setValue(int(qBound(0.0f, progress, 1.0f) * progressSteps));
    m_progressText->setText(progressText(progress));
    // One action is chosen per update, so the download and refresh buttons are not shown together;
    // an action matching neither hides both.
    const Action shown = action(flags);
    m_downloadButton->setVisible(shown == Action::download || shown == Action::downloadAgain);
    m_downloadButton->setText(shown == Action::downloadAgain ? QStringLiteral("Download Again")
                                                             : QStringLiteral("Download Model"));
    m_refreshButton->setVisible(shown == Action::refresh);
    m_badgeRow->setVisible(m_badge != Badge::none);
    m_badgeText->setText(badgeText(m_badge));
    // Must follow the assignments to m_state, m_flags and m_badge, which restyle reads.
    restyle();
    const bool busy = m_state == State::downloading || m_state == State::preparing;
    // Progress updates arrive with the state unchanged, and restarting the animation on each would
    // keep throwing it back to its first frame. So it restarts on a change of state, or when a
    // busy state finds it stopped. Going from downloading to an idle state calls pulse(false),
    // which ends the loop with one last pulse.
    if (previous != m_state || (busy && m_pulse->state() != QAbstractAnimation::Running))
        pulse(busy);
}

// An empty message hides the row. setStatus leaves this row alone, so an old failure stays until
// the caller clears it here.
void WhisperModelStatusCard::setFailureMessage(const QString& message) {
    m_failure->setResult(false, message);
    m_failure->setVisible(!message.isEmpty());
}

void WhisperModelStatusCard::pulse(bool repeating) {
    // start() does nothing on an animation that is already running, so it is stopped first to
    // begin again from full opacity. A loop count of -1 repeats until the next stop.
    m_pulse->stop();
    m_pulse->setLoopCount(repeating ? -1 : 1);
    m_pulse->start();
}

void WhisperModelStatusCard::restyle() {
    // Qualified because the new variable would otherwise name itself in its own initialiser.
    const QColor color = WhisperModelStatus::color(m_state);
    m_symbol->setPixmap(SettingsStyle::symbol(symbol(m_state), 24, color, m_symbol));
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                             "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                  .arg(Color::css(Color::disabledBackground()), Color::css(color)));
    // Without a badge the row is hidden by setStatus, so its old pixmap can stay.
    if (m_badge != Badge::none) {
        // Dimmed with the rest of the card while it is locked.
        const QColor badge = isEnabled() ? badgeColor(m_badge, m_flags) : Color::secondaryText();
        m_badgeSymbol->setPixmap(SettingsStyle::symbol(badgeSymbol(m_badge), 14, badge, m_badgeSymbol));
        SettingsStyle::setTextColor(m_badgeText, badge);
    }
}

void WhisperModelStatusCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The shared button draws its disabled look only when told.
    if (event->type() == QEvent::EnabledChange) {
        m_downloadButton->setDisabledLook(!isEnabled());
        restyle();
    }
}
