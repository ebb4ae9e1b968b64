#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// A symbol image drawn in one colour, for icons on coloured or themed ground.
namespace TintedSymbol {
// `size` in device-independent pixels; an empty pixmap for an unknown symbol.
QPixmap pixmap(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio);
} // namespace TintedSymbol
