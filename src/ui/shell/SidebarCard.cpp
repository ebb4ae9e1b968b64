/*
 * Fills and outlines the card, asking borderColor() anew on each paint, so update() is enough to
 * recolour it.
 */
#include "SidebarCard.h"

#include "ui/components/Color.h"

#include <QPainter>
#include <QPainterPath>

void SidebarCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The outline is 1 wide and centred on the path; the half-point inset keeps it inside the
    // widget.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(card, Color::controlBackground());
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(card);
}
