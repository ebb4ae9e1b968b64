/*
 * Lays out content inside a padding and paints the card behind it, repainting when the appearance
 * changes.
 */
#include "InterimCardView.h"

#include "ui/components/Appearance.h"
#include "ui/components/Color.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

InterimCardView::InterimCardView(int padding, int cornerRadius, bool hasShadow, QWidget* parent)
    : QWidget(parent), m_content(new QVBoxLayout(this)), m_cornerRadius(cornerRadius), m_hasShadow(hasShadow) {
    // Room for the shadow below the card: with a padding of 14 the bottom margin becomes 16. The 2
    // must match the offsets in paintEvent().
    const int shadow = hasShadow ? 2 : 0;
    m_content->setContentsMargins(padding, padding, padding, padding + shadow);
    m_content->setSpacing(10);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void InterimCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1-pixel border falls on whole pixels and is not cut off at the edges.
    QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_hasShadow) {
        card.adjust(0, 0, 0, -2);
        QPainterPath shadow;
        shadow.addRoundedRect(card.translated(0, 2), m_cornerRadius, m_cornerRadius);
        painter.fillPath(shadow, Color::shadow());
    }
    QPainterPath path;
    path.addRoundedRect(card, m_cornerRadius, m_cornerRadius);
    painter.fillPath(path, Color::cardBackground());
    painter.setPen(QPen(Color::divider(), 1));
    painter.drawPath(path);
}
