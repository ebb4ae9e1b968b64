/*
 * Paints either a filled dot or twelve fading spokes that a timer turns. The timer depends on both
 * the busy state and visibility, so a change of either goes through updateTimer.
 */
#include "StatusIndicator.h"

#include "ui/components/Color.h"

#include <QPainter>

StatusIndicator::StatusIndicator(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    m_timer.setInterval(60);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // One tick moves the lead by one spoke, so a full turn takes twelve ticks of 60 ms, about
        // 720 ms; 330 wraps to 0.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void StatusIndicator::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    updateTimer();
    update();
}

void StatusIndicator::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void StatusIndicator::updateTimer() {
    if (m_busy && isVisible())
        m_timer.start();
    else
        m_timer.stop();
}

void StatusIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTimer();
}

void StatusIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTimer();
}

void StatusIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_busy) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
        return;
    }
    // Twelve spokes fading behind the leading one, as the desktop's own spinner turns.
    const QPointF centre = QRectF(rect()).center();
    const qreal outer = width() / 2.0;
    const qreal pen = std::max(1.2, width() / 9.0);
    for (int spoke = 0; spoke < 12; ++spoke) {
        // Steps by which this spoke trails the leading one, 0 to 11; adding 12 keeps the remainder
        // from going negative. At angle 90, spoke 3 gives 0 and full opacity, while spoke 4 gives
        // 11 and about 0.15.
        const int behind = (12 + m_angle / 30 - spoke) % 12;
        painter.setPen(QPen(Color::withOpacity(Color::secondaryText(), 1.0 - behind / 13.0), pen,
                            Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.translate(centre);
        painter.rotate(spoke * 30);
        // The outer end is held back by half the pen width, so the round cap stays inside the
        // widget.
        painter.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer + pen / 2));
        painter.restore();
    }
}
