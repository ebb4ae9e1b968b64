#pragma once

#include <QFont>

class QColor;
class QPixmap;
class QSize;
class QString;

// Fonts and symbol images of the meetings screens. Sizes are in device-independent
// pixels, so the layout's measurements hold whatever the screen's DPI.
namespace MeetingsStyle {
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
// A symbol drawn in one colour (symbolic icons are single-colour shapes), fitted
// into `size` with its aspect ratio kept. Null for a symbol the icon table lacks.
QPixmap symbol(const QString& name, const QSize& size, const QColor& color, qreal devicePixelRatio);
} // namespace MeetingsStyle
