#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;
class QPushButton;
class QWidget;

// The looks the onboarding's steps share. Every text is plain text; colours
// follow the appearance.
namespace OnboardingStyle {

using ColorSource = std::function<QColor()>;

// A label in the system font at `pixelSize`, in `color` (the default text colour when none).
QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent, ColorSource color = {});
// Centred text that wraps, `maximumWidth` wide when one is given (the content column is always wider).
QLabel* paragraph(const QString& text, int pixelSize, ColorSource color, QWidget* parent, int maximumWidth = 0);
// A row's title, 14 points bold, over its description in the secondary colour,
// which wraps onto as many lines as it needs.
QVBoxLayout* titleAndDescription(const QString& title, const QString& description, int descriptionPixelSize,
                                 QWidget* parent);
// A text-only button in the accent colour, 12 pixels.
QPushButton* linkButton(const QString& text, QWidget* parent);

} // namespace OnboardingStyle
