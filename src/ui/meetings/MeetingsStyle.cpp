/*
 * Makes fonts sized in pixels and tinted symbol pixmaps, keeping each pixmap in a cache that lasts
 * as long as the program.
 */
#include "MeetingsStyle.h"

#include "ui/components/SymbolIcon.h"

#include <QColor>
#include <QHash>
#include <QPixmap>

namespace MeetingsStyle {
QFont font(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QPixmap symbol(const QString& name, const QSize& size, const QColor& color, qreal devicePixelRatio) {
    // Rows paint their symbols on every frame; drawing and tinting each once is enough.
    static QHash<QString, QPixmap> cache;
    // The key holds every input that shapes the image. The ratio is part of it, so a 60x60 symbol
    // is kept separately for ratios 1 and 2.
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(name)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba())
                            .arg(devicePixelRatio);
    if (const auto cached = cache.constFind(key); cached != cache.constEnd())
        return *cached;
    const QPixmap tinted = SymbolIcon::named(name, color).pixmap(size, devicePixelRatio);
    cache.insert(key, tinted);
    return tinted;
}
} // namespace MeetingsStyle
