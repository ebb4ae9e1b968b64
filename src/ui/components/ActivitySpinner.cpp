/*
 * Draws a turning arc over a faint full circle. The timer advances the angle and asks for a
 * repaint, and it runs only between the show and hide events, so a hidden spinner costs no
 * wake-ups.
 */
#include "ActivitySpinner.h"

#include "ui/components/Color.h"

#include <QPainter>

ActivitySpinner::ActivitySpinner(int diameter, QWidget* parent) : QWidget(parent), m_diameter(diameter) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each tick turns 12 degrees, so a full turn takes 30 ticks of 33 ms, or 990 ms.
    m_timer.setInterval(33);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void ActivitySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void ActivitySpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A diameter of 32 gives a stroke of 3.2; below 20 the stroke stays at 2. The inset of one
    // full stroke keeps the pen, which extends half its width outwards, inside the widget.
    const double width = std::max(2.0, m_diameter / 10.0);
    const QRectF circle = QRectF(rect()).adjusted(width, width, -width, -width);
    QColor track = Color::secondaryText();
    track.setAlphaF(0.2);
    painter.setPen(QPen(track, width));
    painter.drawEllipse(circle);
    painter.setPen(QPen(Color::secondaryText(), width, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // makes the 100 degree arc turn clockwise.
    painter.drawArc(circle, -m_angle * 16, 100 * 16);
}
