#pragma once

#include <QAction>
#include <QImage>
#include <QMenuBar>

// The menu titles the bar draws highlighted, read from its pixels as it paints
// them now: a title filled for a good part with the palette's highlight colour.
inline QList<QAction*> highlightedMenus(QMenuBar& bar) {
    const QImage drawn = bar.grab().toImage();
    const qreal scale = drawn.devicePixelRatio();
    const QRgb highlight = bar.palette().color(QPalette::Highlight).rgb();
    QList<QAction*> found;
    for (QAction* menu : bar.actions()) {
        const QRect title = bar.actionGeometry(menu);
        if (title.isEmpty())
            continue;
        const QRect pixels(title.topLeft() * scale, title.size() * scale);
        int filled = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                filled += (drawn.pixel(x, y) & 0xffffff) == (highlight & 0xffffff);
        if (filled * 3 > pixels.width() * pixels.height())
            found.append(menu);
    }
    return found;
}
