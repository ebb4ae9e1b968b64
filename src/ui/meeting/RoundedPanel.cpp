/*
 * Paints a translucent rounded box behind whatever a subclass lays out in it.
 */
#include "RoundedPanel.h"

#include "ui/components/Color.h"

#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(double fillOpacity, double strokeOpacity, QWidget* parent)
    : QWidget(parent), m_fillOpacity(fillOpacity), m_strokeOpacity(strokeOpacity) {}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the outline on pixels: at width 100 it runs at 0.5 and 99.5,
    // covering 0 to 1 and 99 to 100.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QColor fill = Color::controlBackground();
    fill.setAlphaF(fill.alphaF() * m_fillOpacity);
    QColor stroke = Color::secondaryText();
    stroke.setAlphaF(stroke.alphaF() * m_strokeOpacity);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);
}
