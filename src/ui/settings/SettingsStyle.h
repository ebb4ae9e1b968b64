#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

// The looks the settings screen shares: text colours that follow the
// appearance, fonts by pixel size, and tinted symbols.
namespace SettingsStyle {

// The corner of the style's push button frame, which the focus ring follows.
inline constexpr qreal buttonRadius = 4;

// Draws the widget's text in `color`, whichever role its parent gives it.
void setTextColor(QWidget* widget, const QColor& color);

// Keeps the widget's text in `color`, now and after every change of appearance.
void followTextColor(QWidget* widget, std::function<QColor()> color);

// A label for text that is never interpreted: plain text, wrapping unless told otherwise.
QLabel* plainLabel(const QString& text, QWidget* parent, bool wraps = true);
// A plain label in the secondary text colour.
QLabel* secondaryLabel(const QString& text, QWidget* parent, bool wraps = true);

// A rounded text field with a border that shows on the card in both appearances.
void styleTextField(QWidget* field);

QFont font(const QWidget* widget, int pixelSize, QFont::Weight weight = QFont::Normal);

// The symbol drawn in one colour at `size` logical pixels for the widget's screen.
QPixmap symbol(const QString& name, int size, const QColor& color, const QWidget* widget);

} // namespace SettingsStyle
