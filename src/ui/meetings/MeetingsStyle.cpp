#include "MeetingsStyle.h"

#include "ui/components/SymbolIcon.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {
QPixmap tintedSymbol(const QString& name, const QSize& size, const QColor& color, qreal devicePixelRatio) {
    const QIcon icon = SymbolIcon::named(name);
    if (icon.isNull())
        return {};
    QPixmap pixmap = icon.pixmap(size, devicePixelRatio);
    if (pixmap.isNull())
        return {};
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}
} // namespace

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
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(name)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba())
                            .arg(devicePixelRatio);
    if (const auto cached = cache.constFind(key); cached != cache.constEnd())
        return *cached;
    QPixmap tinted = tintedSymbol(name, size, color, devicePixelRatio);
    cache.insert(key, tinted);
    return tinted;
}
} // namespace MeetingsStyle
