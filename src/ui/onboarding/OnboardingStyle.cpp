/*
 * Makes the text widgets the onboarding's steps share. The label function is the base: paragraph
 * and titleAndDescription build on it, so plain text, font and colour are set in one place.
 * Colours are passed as functions rather than values, which lets them be asked again when the
 * appearance changes.
 */
#include "OnboardingStyle.h"

#include "ui/components/Color.h"
#include "ui/components/FocusRingOverlay.h"
#include "ui/components/PaletteRestyler.h"
#include "ui/settings/SettingsStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A label that measures its wrapped height at the width it can have: a layout
// asks at its own width, which may be wider than the label's maximum.
class ColumnLabel : public QLabel {
public:
    using QLabel::QLabel;

    // For a label at most 300 wide in a layout 500 wide, the height is measured at 300; measured
    // at 500 it could come out too few lines tall and cut the text off.
    int heightForWidth(int width) const override { return QLabel::heightForWidth(qMin(width, maximumWidth())); }
};

} // namespace

namespace OnboardingStyle {

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent, ColorSource color) {
    auto* result = new ColumnLabel(parent);
    result->setTextFormat(Qt::PlainText);
    result->setText(text);
    result->setFont(SettingsStyle::font(result, pixelSize, weight));
    // Without a source the label keeps the colour its palette gives it.
    if (color)
        SettingsStyle::followTextColor(result, std::move(color));
    return result;
}

QLabel* paragraph(const QString& text, int pixelSize, ColorSource color, QWidget* parent, int maximumWidth) {
    auto* result = label(text, pixelSize, QFont::Normal, parent, std::move(color));
    result->setWordWrap(true);
    result->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A fixed width is also the maximum width, which heightForWidth above then measures at.
    if (maximumWidth > 0)
        result->setFixedWidth(maximumWidth);
    return result;
}

QVBoxLayout* titleAndDescription(const QString& title, const QString& description, int descriptionPixelSize,
                                 QWidget* parent) {
    // Returned without a parent layout, so the caller has to add it to its own.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(label(title, 14, QFont::Bold, parent, &Color::primaryText));
    auto* detail = label(description, descriptionPixelSize, QFont::Normal, parent, &Color::secondaryText);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    return texts;
}

QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    FocusRingOverlay::attach(button, 4);
    button->setFont(SettingsStyle::font(button, 12));
    // The accent colour is written into the style sheet as text, so the sheet must be rebuilt for
    // a new palette; the direct call below gives the first look.
    const auto restyle = [button] {
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 2px; "
                                             "color: %1; }")
                                  .arg(Color::css(Color::primaryAccent())));
    };
    restyle();
    PaletteRestyler::attach(button, restyle);
    return button;
}

} // namespace OnboardingStyle
