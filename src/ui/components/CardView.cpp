/*
 * Paints a card behind one content widget and uses the layout's margins to keep that content clear
 * of both padding and shadow. The constructor and cardRect() share shadowMargins(), so the content
 * stays aligned with the painted rectangle.
 */
#include "CardView.h"

#include "Color.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

CardView::CardView(QWidget* content, int padding, int cornerRadius, bool hasShadow, QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_padding(padding), m_cornerRadius(cornerRadius),
      m_hasShadow(hasShadow) {
    m_layout->setContentsMargins(shadowMargins() + QMargins(padding, padding, padding, padding));
    m_layout->setSpacing(0);
    if (content)
        setContent(content);
}

void CardView::setContent(QWidget* content) {
    // Without this check, setting the current content again would delete the very widget being
    // added.
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content)
        m_layout->addWidget(content);
}

QMargins CardView::shadowMargins() const {
    if (!m_hasShadow)
        return {};
    // The blur surrounds a rectangle moved down by 2, giving 5 left, 3 top, 5 right and 7 bottom.
    // With a padding of 14, the content's top margin is 17.
    return {shadowRadius, shadowRadius - shadowOffset, shadowRadius, shadowRadius + shadowOffset};
}

QRect CardView::cardRect() const {
    return rect().marginsRemoved(shadowMargins());
}

void CardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    if (m_hasShadow) {
        // A blur of `shadowRadius` approximated by rings that fade outwards.
        const QColor shadow = Color::lightShadow();
        const QRectF below = card.translated(0, shadowOffset);
        painter.setPen(Qt::NoPen);
        for (int ring = shadowRadius; ring >= 1; --ring) {
            QColor step = shadow;
            // Rings overlap, so the darkness adds up: the outer edge is covered once, the
            // innermost ring's area five times, each at a third of the shadow's opacity.
            step.setAlphaF(shadow.alphaF() * 2.0 / (shadowRadius + 1));
            painter.setBrush(step);
            painter.drawRoundedRect(below.adjusted(-ring, -ring, ring, ring), m_cornerRadius + ring,
                                    m_cornerRadius + ring);
        }
    }
    QPainterPath path;
    path.addRoundedRect(card, m_cornerRadius, m_cornerRadius);
    painter.fillPath(path, Color::cardBackground());
}
