#pragma once

#include <QFont>
#include <QString>

class QColor;
class QLabel;
class QWidget;

// Texts of the meeting screen at the pixel sizes and weights its design gives.
namespace ScreenText {
QFont font(QFont base, int pixelSize, QFont::Weight weight = QFont::Normal);
// A label that shows its text as plain text, never as markup.
QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent);
void setColor(QLabel& label, const QColor& color);
} // namespace ScreenText
