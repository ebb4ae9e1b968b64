/*
 * Builds a column of symbol, title and description between two equal stretches, which keep it
 * centred vertically. Construction ends with restyle, which sets all the colours.
 */
#include "EmptyContentView.h"

#include "ScreenText.h"
#include "TintedSymbol.h"
#include "ui/components/Color.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyContentView::EmptyContentView(const QString& symbol, const QString& title, const QString& description,
                                   Style style, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_symbolSize(style.symbolSize), m_icon(new QLabel(this)),
      m_title(ScreenText::label(title, style.titleSize, QFont::Bold, this)),
      m_description(ScreenText::label(description, style.descriptionSize, QFont::Normal, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    for (auto* label : {m_icon, m_title, m_description}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    // Item 0 is the stretch and item 1 the symbol, so index 2 puts the gap between symbol and
    // title.
    layout->insertSpacing(2, 6);
    layout->addStretch();
    restyle();
}

// The symbol is a pixmap tinted when drawn, so it keeps its old colour after a change of
// appearance until this runs again.
void EmptyContentView::restyle() {
    m_icon->setPixmap(
        TintedSymbol::pixmap(m_symbol, Color::secondaryText(), m_symbolSize, devicePixelRatioF()));
    ScreenText::setColor(*m_title, Color::primaryText());
    ScreenText::setColor(*m_description, Color::secondaryText());
}
