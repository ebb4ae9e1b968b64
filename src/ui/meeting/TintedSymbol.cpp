/*
 * Renders a named symbol at the given size and replaces its colours with a single one.
 */
#include "TintedSymbol.h"

#include "ui/components/SymbolIcon.h"

#include <QPainter>

namespace TintedSymbol {
QPixmap pixmap(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio) {
    const QIcon icon = SymbolIcon::named(symbol);
    if (icon.isNull())
        return {};
    QPixmap image = icon.pixmap(QSize(size, size), devicePixelRatio);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    // SourceIn keeps the alpha of the image and takes the colour from the fill, so the symbol's
    // shape and soft edges survive.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), image.size()), color);
    return image;
}
} // namespace TintedSymbol
