/*
 * Draws a faint ring with a brighter arc on it and turns the arc by a timer that runs only between
 * the show and hide events, so a hidden spinner costs no repaints.
 */
#include "ActivitySpinner.h"

#include "ui/components/Color.h"

#include <QPainter>
#include <QTimer>

ActivitySpinner::ActivitySpinner(int size, QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)), m_size(size) {
    setFixedSize(size, size);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 30 degrees every 50 ms make a full turn in 12 ticks, or 600 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

QSize ActivitySpinner::sizeHint() const {
    return {m_size, m_size};
}

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(1.5, m_size / 8.0);
    const QRectF circle = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.setPen(QPen(Color::divider(), pen));
    painter.drawEllipse(circle);
    painter.setPen(QPen(Color::secondaryText(), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, counterclockwise; the minus sign turns the arc
    // clockwise.
    painter.drawArc(circle, -m_angle * 16, 100 * 16);
}

void ActivitySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer->start();
}

void ActivitySpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer->stop();
}
