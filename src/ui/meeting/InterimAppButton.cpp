/*
 * Paints a filled, rounded button with an optional symbol before its text. sizeHint() and
 * paintEvent() share the same measures, and the painting uses the hint to centre the content, so a
 * change to one must be matched in the other.
 */
#include "InterimAppButton.h"

#include "ScreenText.h"
#include "TintedSymbol.h"
#include "ui/components/Color.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int buttonHeight = 28;
constexpr int horizontalPadding = 12;
constexpr int symbolSize = 14;
constexpr int iconSpacing = 6;
} // namespace

InterimAppButton::InterimAppButton(const QString& text, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol) {
    setText(text);
    setFont(ScreenText::font(font(), 13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    // Repainted as the pointer comes and goes.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize InterimAppButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Without a symbol its gap goes too: a text 60 wide gives 24 + 20 + 60 = 104 with a symbol and
    // 84 without.
    const int iconWidth = m_symbol.isEmpty() ? 0 : symbolSize + iconSpacing;
    return {2 * horizontalPadding + iconWidth + textWidth, buttonHeight};
}


void InterimAppButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed is tested before hovered, since the pointer is usually over a pressed button. Both
    // need the button enabled, so a disabled one keeps the plain accent.
    QColor fill = Color::primaryAccent();
    if (isEnabled() && isDown())
        fill = fill.darker(115);
    else if (isEnabled() && underMouse())
        fill = fill.lighter(110);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.fillPath(shape, fill);

    const QSize hint = sizeHint();
    // Centres symbol and text together when the layout gives more room than asked: at width 124
    // and hint 104 the content starts at 10 + 12 = 22.
    int x = (width() - hint.width()) / 2 + horizontalPadding;
    if (!m_symbol.isEmpty()) {
        const QPixmap icon = TintedSymbol::pixmap(m_symbol, Qt::white, symbolSize, devicePixelRatioF());
        painter.drawPixmap(QRect(x, (height() - symbolSize) / 2, symbolSize, symbolSize), icon);
        x += symbolSize + iconSpacing;
    }
    painter.setPen(Qt::white);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
