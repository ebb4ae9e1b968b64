/*
 * Paints a checkable button as a switch, with all geometry derived from the widget's rectangle and
 * the colours read on each paint. QAbstractButton keeps the checked state and handles clicks and
 * keys.
 */
#include "SettingsToggle.h"

#include "ui/components/Color.h"
#include "ui/components/FocusRing.h"

#include <QPainter>

SettingsToggle::SettingsToggle(const QString& accessibleName, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsToggle::sizeHint() const {
    return {38, 22};
}

void SettingsToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    // The inset leaves room for the outline, which is centred on the edge. At 38 by 22 the track
    // is 36 by 20 with a radius of 10.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    painter.setPen(isChecked() ? Qt::NoPen : QPen(Color::inputBorder(), 1));
    painter.setBrush(isChecked() ? Color::primaryAccent() : Color::disabledBackground());
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // At the default size the knob is 16 wide and starts at x = 3 when off and at 37 - 2 - 16 = 19
    // when on, 2 pixels from the track's end either way.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(QPen(Color::withOpacity(Qt::black, 0.15), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        // Undoes the dimming set above, so the ring is drawn at full strength.
        painter.setOpacity(1.0);
        FocusRing::paint(painter, QRectF(rect()), height() / 2.0);
    }
}
