/*
 * Builds fonts and labels from a pixel size and weight, and recolours a label through its palette.
 */
#include "ScreenText.h"

#include <QLabel>

namespace ScreenText {

QFont font(QFont base, int pixelSize, QFont::Weight weight) {
    base.setPixelSize(pixelSize);
    base.setWeight(weight);
    return base;
}

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Starting from the label's own font keeps its family; only size and weight are replaced.
    label->setFont(font(label->font(), pixelSize, weight));
    return label;
}

void setColor(QLabel& label, const QColor& color) {
    QPalette colors = label.palette();
    colors.setColor(QPalette::WindowText, color);
    label.setPalette(colors);
}

} // namespace ScreenText
