/*
 * Paints a fixed-size round button from the look last given to setLook(), which stores the symbol
 * and colour and asks for a repaint. The enabled, pressed, hovered and focused states are not
 * stored here but read from the widget while painting.
 */
#include "FloatingBarIconButton.h"

#include "FloatingBarState.h"
#include "TintedSymbol.h"
#include "ui/components/FocusRing.h"

#include <QPainter>

namespace {
constexpr int buttonSize = 30;
constexpr int symbolSize = 16;
} // namespace

FloatingBarIconButton::FloatingBarIconButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(buttonSize, buttonSize);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a click leaves the focus in the notes.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void FloatingBarIconButton::setLook(const QString& accessibilityLabel, const QString& symbol,
                                    const QColor& color, bool disabled) {
    // A repeated call with the same label leaves the tooltip and accessible name untouched, so
    // they announce no change.
    if (accessibilityLabel != m_label) {
        m_label = accessibilityLabel;
        setToolTip(accessibilityLabel);
        setAccessibleName(accessibilityLabel);
    }
    m_symbol = symbol;
    m_color = color;
    setEnabled(!disabled);
    update();
}

QSize FloatingBarIconButton::sizeHint() const {
    return {buttonSize, buttonSize};
}

void FloatingBarIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool hovered = isEnabled() && underMouse();
    painter.setPen(Qt::NoPen);
    painter.setBrush(FloatingBarState::controlFill(hovered));
    // The half-pixel inset leaves a circle 29 across, whose smoothed edge stays inside the widget.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // Set after the disc is drawn, so only the symbol fades; being disabled is tested before being
    // pressed.
    if (!isEnabled())
        painter.setOpacity(0.35);
    else if (isDown())
        painter.setOpacity(0.6);
    const QPixmap icon = TintedSymbol::pixmap(m_symbol, m_color, symbolSize, devicePixelRatioF());
    const QPoint corner((width() - symbolSize) / 2, (height() - symbolSize) / 2);
    painter.drawPixmap(QRect(corner, QSize(symbolSize, symbolSize)), icon);
    if (hasFocus()) {
        // Undoes the fade of a pressed button, which would otherwise dim the focus ring too.
        painter.setOpacity(1.0);
        FocusRing::paint(painter, QRectF(rect()), width() / 2.0);
    }
}
