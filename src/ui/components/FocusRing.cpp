/*
 * Paints two rounded lines side by side that together fill the band just inside an outline, accent
 * colour outermost.
 */
#include "FocusRing.h"

#include "Color.h"

#include <QPainter>

namespace {
constexpr qreal accentWidth = 2.0;
constexpr qreal gapWidth = FocusRing::width - accentWidth;

void stroke(QPainter& painter, const QRectF& outline, qreal radius, qreal inset, qreal lineWidth,
            const QColor& color) {
    // A pen is centred on its path, so the path moves in by half the line: inset 2 and line width
    // 1.5 give 2.75, and an outline radius of 4 leaves a corner of 1.25.
    const qreal middle = inset + lineWidth / 2;
    const QRectF line = outline.adjusted(middle, middle, -middle, -middle);
    const qreal corner = std::max<qreal>(0, radius - middle);
    painter.setPen(QPen(color, lineWidth));
    painter.drawRoundedRect(line, corner, corner);
}
} // namespace

QColor FocusRing::color() {
    return Color::primaryAccent();
}

void FocusRing::paint(QPainter& painter, const QRectF& outline, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    stroke(painter, outline, radius, 0, accentWidth, color());
    stroke(painter, outline, radius, accentWidth, gapWidth, Color::windowBackground());
    painter.restore();
}
