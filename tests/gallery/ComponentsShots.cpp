#include "Gallery.h"

#include "ui/components/Color.h"
#include "ui/components/SymbolIcon.h"

#include <QGridLayout>
#include <QLabel>

namespace {
// The named colours as swatches, so both appearances can be judged at a glance.
std::unique_ptr<QWidget> paletteSwatches() {
    auto widget = std::make_unique<QWidget>();
    widget->setAutoFillBackground(true);
    auto* grid = new QGridLayout(widget.get());
    const std::vector<std::pair<const char*, QColor>> colours{
        {"controlBackground", Color::controlBackground()}, {"secondaryBackground", Color::secondaryBackground()},
        {"windowBackground", Color::windowBackground()},   {"primaryText", Color::primaryText()},
        {"secondaryText", Color::secondaryText()},         {"primaryAccent", Color::primaryAccent()},
        {"secondaryAccent", Color::secondaryAccent()},     {"success", Color::success()},
        {"warning", Color::warning()},                     {"error", Color::error()},
        {"cardBackground", Color::cardBackground()},       {"disabledBackground", Color::disabledBackground()},
        {"inputBackground", Color::inputBackground()},     {"inputBorder", Color::inputBorder()},
        {"divider", Color::divider()},                     {"lightShadow", Color::lightShadow()},
        {"shadow", Color::shadow()},
    };
    int row = 0;
    for (const auto& [name, colour] : colours) {
        auto* swatch = new QLabel(widget.get());
        swatch->setFixedSize(48, 24);
        swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2;")
                                  .arg(Color::css(colour), Color::css(Color::inputBorder())));
        grid->addWidget(swatch, row, 0);
        grid->addWidget(new QLabel(QString::fromLatin1(name), widget.get()), row, 1);
        ++row;
    }
    return widget;
}

std::vector<GalleryShot> shots() {
    return {{QStringLiteral("components-palette"), paletteSwatches, QSize(360, 640)}};
}
} // namespace

BQ_GALLERY_SHOTS(shots);
