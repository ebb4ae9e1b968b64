/*
 * Provides the shared text colours, labels, field style, fonts and tinted symbols of the settings
 * screen. Colours reach a widget through its palette or style sheet as fixed values, so the
 * helpers that must follow the appearance apply them once and then register the same function with
 * PaletteRestyler. The font and symbol helpers return a finished value that their callers set
 * themselves.
 */
#include "SettingsStyle.h"

#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"
#include "ui/components/SymbolIcon.h"

#include <QLabel>
#include <QPainter>

namespace SettingsStyle {

// Without a colour group, setColor sets the role for the active, inactive and disabled groups
// alike, so a disabled widget keeps this colour too.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

// Takes a function and not a colour, because it is called again on each restyle; one that returns
// a stored colour would never change.
void followTextColor(QWidget* widget, std::function<QColor()> color) {
    const auto apply = [widget, color] { setTextColor(widget, color()); };
    apply();
    PaletteRestyler::attach(widget, apply);
}

QLabel* plainLabel(const QString& text, QWidget* parent, bool wraps) {
    auto* label = new QLabel(parent);
    // Set before the text, so that QLabel does not guess from the content whether it is rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    label->setText(text);
    return label;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent, bool wraps) {
    auto* label = plainLabel(text, parent, wraps);
    followTextColor(label, &Color::secondaryText);
    return label;
}

// The rules name QLineEdit, so a widget of another type gets no look from them. The colours are
// written into the sheet as text, which is why the whole sheet is built again on each restyle.
void styleTextField(QWidget* field) {
    const auto apply = [field] {
        field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 6px; "
                                            "padding: 3px 6px; color: %3; }"
                                            "QLineEdit:focus { border-color: %4; }"
                                            "QLineEdit:disabled { color: %5; }")
                                 .arg(Color::css(Color::inputBackground()), Color::css(Color::inputBorder()),
                                      Color::css(Color::primaryText()), Color::css(Color::primaryAccent()),
                                      Color::css(Color::secondaryText())));
    };
    apply();
    PaletteRestyler::attach(field, apply);
}

// Starts from the widget's current font, so the family is kept and just the size and weight
// change.
QFont font(const QWidget* widget, int pixelSize, QFont::Weight weight) {
    QFont result = widget->font();
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

QPixmap symbol(const QString& name, int size, const QColor& color, const QWidget* widget) {
    const qreal ratio = widget->devicePixelRatioF();
    // The size is in logical pixels: 16 at a ratio of 2 asks for 32 by 32 device pixels.
    QPixmap pixmap = SymbolIcon::named(name).pixmap(QSize(size, size), ratio);
    // QPainter cannot paint on a null pixmap, so an icon that yields none is returned as it is.
    if (pixmap.isNull())
        return pixmap;
    // Symbolic icons come in one colour; paint ours over their shape.
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha already in the pixmap: a half-transparent edge pixel becomes
    // half-transparent in the new colour, so smooth edges stay smooth.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

} // namespace SettingsStyle
