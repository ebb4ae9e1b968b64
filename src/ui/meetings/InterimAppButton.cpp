/*
 * Turns a button's type, size and disabled flag into a font, a size policy and one style sheet.
 * restyle rebuilds the whole sheet from the stored fields, so it runs at construction, after each
 * setDisabledLook and whenever Appearance reports a change. Font and size policy are set once, in
 * the constructor.
 */
#include "InterimAppButton.h"

#include "MeetingsStyle.h"
#include "ui/components/Appearance.h"
#include "ui/components/Color.h"

#include <QSizePolicy>

InterimAppButton::InterimAppButton(const QString& text, ButtonType type, ButtonSize size, bool isFullWidth,
                                   QWidget* parent)
    : QPushButton(text, parent), m_type(type), m_size(size) {
    setAutoDefault(false);
    setDefault(false);
    setCursor(Qt::PointingHandCursor);
    const int pixelSize = size == ButtonSize::small ? 12 : size == ButtonSize::medium ? 14 : 16;
    setFont(MeetingsStyle::font(pixelSize, QFont::Medium));
    setSizePolicy(isFullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    restyle();
    connect(&Appearance::shared(), &Appearance::changed, this, &InterimAppButton::restyle);
}

// Calling setEnabled alone would leave m_isDisabled, and with it the colours, as they were.
void InterimAppButton::setDisabledLook(bool isDisabled) {
    m_isDisabled = isDisabled;
    setEnabled(!isDisabled);
    restyle();
}

void InterimAppButton::restyle() {
    QColor background = Qt::transparent;
    QColor foreground = Color::primaryText();
    QColor border = Qt::transparent;
    switch (m_type) {
    case ButtonType::primary:
        background = Color::primaryAccent();
        foreground = Qt::white;
        break;
    case ButtonType::secondary:
        background = Color::secondaryBackground();
        break;
    case ButtonType::destructive:
        background = Color::error();
        foreground = Qt::white;
        break;
    case ButtonType::outline:
        border = Color::inputBorder();
        break;
    case ButtonType::ghost:
        foreground = Color::primaryAccent();
        break;
    }
    // Comes after the switch so that it overrides the type's colours. The border is kept, so a
    // disabled outline button still has its frame, and a ghost button stays without a fill.
    if (m_isDisabled) {
        background = m_type == ButtonType::ghost ? QColor(Qt::transparent) : Color::disabledBackground();
        foreground = Color::secondaryText();
    }
    const int vertical = m_size == ButtonSize::small ? 6 : m_size == ButtonSize::medium ? 10 : 14;
    const int horizontal = m_size == ButtonSize::small ? 12 : m_size == ButtonSize::medium ? 16 : 20;
    // The first arg call fills %1 to %3 together; each later one fills the lowest marker left, so
    // their order matters. A medium button gets a padding of 10px 16px.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                 " padding: %4px %5px; }"
                                 "QPushButton:pressed { background: %6; }")
                      .arg(Color::css(background), Color::css(foreground), Color::css(border))
                      .arg(vertical)
                      .arg(horizontal)
                      .arg(Color::css(background.darker(112))));
}
