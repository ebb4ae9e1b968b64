/*
 * Builds a one-row frame of symbol and wrapped text that floats over the window's content.
 * setText() decides whether it is visible, and placeOver() then sizes it from the content's width
 * and the text it holds, so a new text needs a new placement. Colours are computed in restyle(),
 * which runs once on construction and again on each PaletteRestyler callback.
 */
#include "QuitNotice.h"

#include "ui/components/Announcer.h"
#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

namespace {
// Clear of the content's edges, so it reads as a notice and not as part of a screen.
constexpr int quitNoticeInset = 8;
} // namespace

QuitNotice::QuitNotice(QWidget* parent) : QFrame(parent), m_text(new QLabel(this)) {
    setObjectName(QStringLiteral("quitNotice"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(QIcon::fromTheme(QStringLiteral("document-save")).pixmap(16, 16));
    layout->addWidget(symbol, 0, Qt::AlignTop);
    m_text->setObjectName(QStringLiteral("quitNoticeText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    layout->addWidget(m_text, 1);
    PaletteRestyler::attach(this, [this] { restyle(); });
    restyle();
    hide();
}

void QuitNotice::setText(const QString& text) {
    // Compared before the label takes the text, as afterwards the two would never differ. Setting
    // the same text again is not announced.
    if (text != m_text->text())
        Announcer::announce(this, text);
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

QString QuitNotice::text() const {
    return m_text->text();
}

void QuitNotice::placeOver(const QRect& content) {
    // Content 400 wide gives 384; content of 16 or less still gives 1, never zero or a negative
    // width.
    const int width = std::max(1, content.width() - 2 * quitNoticeInset);
    setGeometry(content.left() + quitNoticeInset, content.top() + quitNoticeInset, width,
                layout()->totalHeightForWidth(width));
}

void QuitNotice::restyle() {
    // Opaque, as it lies over the content: the accent tint laid on the window's background.
    const QColor base = Color::windowBackground();
    const QColor accent = Color::primaryAccent();
    constexpr double tint = 0.15;
    // Each channel goes 15% of the way from background to accent: 0.2 and 0.8 give 0.2 + 0.6 *
    // 0.15 = 0.29.
    const QColor fill = QColor::fromRgbF(float(base.redF() + (accent.redF() - base.redF()) * tint),
                                         float(base.greenF() + (accent.greenF() - base.greenF()) * tint),
                                         float(base.blueF() + (accent.blueF() - base.blueF()) * tint));
    setStyleSheet(QStringLiteral("#quitNotice { background: %1; border: 1px solid %2; border-radius: 6px; }"
                                 "#quitNoticeText { color: %3; font-weight: 600; background: transparent; }")
                      .arg(Color::css(fill), Color::css(Color::withOpacity(accent, 0.6)),
                           Color::css(Color::primaryText())));
}
