/*
 * Builds a popup whose constructor lays out a header above a column of rows, made from the list of
 * destinations that the button class supplies. A click on a row comes out as destinationChosen
 * with that row's destination; copying the prompt and opening the browser are left to whoever
 * listens. Size and place are settled later, in showBelow().
 */
#include "ExternalAIPromptPopover.h"

#include "ExternalAIPromptRow.h"
#include "ScreenText.h"
#include "ui/components/Color.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QLabel* text(const QString& value, int pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent) {
    auto* label = ScreenText::label(value, pixelSize, weight, parent);
    label->setWordWrap(true);
    ScreenText::setColor(*label, color);
    return label;
}
} // namespace

ExternalAIPromptPopover::ExternalAIPromptPopover(QWidget* parent) : QFrame(parent, Qt::Popup) {
    // Closing frees the object, so it must be created with new, and a plain pointer kept past the
    // close dangles.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(320);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Color::windowBackground());
    setPalette(colors);
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("ExternalAIPromptPopover { border: 1px solid %1; }").arg(Color::css(Color::inputBorder())));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(text(QStringLiteral("Ask AI"), 16, QFont::DemiBold, Color::primaryText(), this));
    header->addWidget(text(QStringLiteral("Choose a destination. We\u2019ll copy the transcript prompt and open it in "
                                          "your browser."),
                           12, QFont::Normal, Color::secondaryText(), this));
    layout->addLayout(header);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (const auto destination : ExternalAIPromptButton::allDestinations()) {
        auto* row = new ExternalAIPromptRow(destination, this);
        connect(row, &QAbstractButton::clicked, this, [this, destination] { emit destinationChosen(destination); });
        rows->addWidget(row);
    }
    layout->addLayout(rows);
}

void ExternalAIPromptPopover::showBelow(const QWidget& anchor) {
    // Brings the size up to date first, since the placing below reads width() and height() before
    // the popup has been shown.
    adjustSize();
    // Right edges line up: a 100 wide anchor at global x 50 gives 50 + 100 - 320 = -170, which the
    // clamp below moves to the screen's left edge.
    QPoint position = anchor.mapToGlobal(QPoint(anchor.width() - width(), anchor.height() + 6));
    if (const QScreen* screen = anchor.screen()) {
        const QRect available = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one on a screen
        // narrower than the popover, as std::clamp requires.
        position.setX(std::clamp(position.x(), available.left(), std::max(available.left(), available.right() - width())));
        // With no room below, the popover goes above the anchor with the same gap of 6.
        if (position.y() + height() > available.bottom())
            position.setY(anchor.mapToGlobal(QPoint(0, 0)).y() - height() - 6);
    }
    move(position);
    show();
}
