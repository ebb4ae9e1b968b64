#pragma once

#include <QtGlobal>

class QColor;
class QPainter;
class QRectF;

// The ring a control with keyboard focus draws inside its own outline: a line
// of the accent colour along the outline and a thin line of the window colour
// just inside it, so it shows on an accent-filled control as well as on a
// clear one, in light and dark. Main thread only.
struct FocusRing {
    // How far the ring reaches in from the outline.
    static constexpr qreal width = 3.5;

    static QColor color();
    static void paint(QPainter& painter, const QRectF& outline, qreal radius);
};
