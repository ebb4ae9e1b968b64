/*
 * Draws a destination as a button painted wholly by hand, while clicks, keys and the pressed state
 * come from QAbstractButton. The constructor stores the destination's raw value as the button
 * text, and painting takes both the name and the monogram letter from there. The popover's layout
 * sets the final width, so the painting measures from the current width and height.
 */
#include "ExternalAIPromptRow.h"

#include "ScreenText.h"
#include "TintedSymbol.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRingOverlay.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int monogramSize = 18;
constexpr qreal rowCornerRadius = 10;
} // namespace

ExternalAIPromptRow::ExternalAIPromptRow(ExternalAIPromptButton::Destination destination, QWidget* parent)
    : QAbstractButton(parent), m_destination(destination) {
    setText(ExternalAIPromptButton::rawValue(destination));
    setFont(ScreenText::font(font(), 13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    FocusRingOverlay::attach(this, rowCornerRadius);
    // Repainted as the pointer comes and goes.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ExternalAIPromptRow::sizeHint() const {
    // The width equals the popover's 320 less its two margins of 16. The height is at least 18 +
    // 20 = 38 and grows with a taller font.
    return {288, std::max(monogramSize, fontMetrics().height()) + 20};
}


void ExternalAIPromptRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ground;
    ground.addRoundedRect(QRectF(rect()), rowCornerRadius, rowCornerRadius);
    // The ground is fainter at rest; a press keeps it at full strength even if the pointer is no
    // longer over the row.
    painter.fillPath(ground,
                     Color::withOpacity(Color::controlBackground(), underMouse() || isDown() ? 1.0 : 0.6));

    const QRectF monogram(12, (height() - monogramSize) / 2.0, monogramSize, monogramSize);
    QPainterPath badge;
    badge.addRoundedRect(monogram, 4, 4);
    painter.fillPath(badge, Color::withOpacity(Color::secondaryText(), 0.25));
    painter.setFont(ScreenText::font(font(), 11, QFont::Bold));
    painter.setPen(Color::primaryText());
    painter.drawText(monogram, Qt::AlignCenter, text().left(1));

    // Goes back from the monogram's small bold font to the row's own, the one sizeHint() measured.
    painter.setFont(font());
    const int textLeft = int(monogram.right()) + 10;
    const int arrowSize = 11;
    const int arrowLeft = width() - 12 - arrowSize;
    // The name gets what lies between monogram and arrow, less a gap of 10 on both sides: at width
    // 288 it starts at 40, the arrow at 265, and 215 remain.
    painter.drawText(QRect(textLeft, 0, arrowLeft - textLeft - 10, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    const QPixmap arrow =
        TintedSymbol::pixmap(QStringLiteral("arrow.up.forward.app"), Color::secondaryText(), arrowSize, devicePixelRatioF());
    painter.drawPixmap(QRect(arrowLeft, (height() - arrowSize) / 2, arrowSize, arrowSize), arrow);
}
