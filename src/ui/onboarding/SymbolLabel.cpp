/*
 * Renders a named symbol into the label's pixmap, asking the colour source afresh on each render,
 * and paints that pixmap centred without the label's own drawing.
 */
#include "SymbolLabel.h"

#include "ui/components/PaletteRestyler.h"
#include "ui/components/SymbolIcon.h"

#include <QPainter>

SymbolLabel::SymbolLabel(const QString& symbol, int size, ColorSource color, QWidget* parent)
    : QLabel(parent), m_symbol(symbol), m_size(size), m_color(std::move(color)) {
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    PaletteRestyler::attach(this, [this] { render(); });
    render();
}

void SymbolLabel::setSymbol(const QString& symbol, ColorSource color) {
    m_symbol = symbol;
    m_color = std::move(color);
    render();
}

void SymbolLabel::render() {
    setPixmap(SymbolIcon::named(m_symbol, m_color()).pixmap(QSize(m_size, m_size), devicePixelRatioF()));
}

void SymbolLabel::paintEvent(QPaintEvent*) {
    const QPixmap shown = pixmap();
    if (shown.isNull())
        return;
    // The pixmap is sized in device pixels: at a ratio of 2, one 160 wide covers 80 logical
    // pixels, the unit that width() and height() use.
    const QSizeF size = shown.deviceIndependentSize();
    QPainter(this).drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), shown);
}
