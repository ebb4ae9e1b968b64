/*
 * Supplies colours by asking Appearance for the current scheme at each call and choosing one of
 * two values. Nothing is cached here, so a caller that keeps a colour, or text made from it by
 * css(), has to ask again after a change. The application palette is assembled from the same
 * functions, which keeps standard widgets in line with custom painting.
 */
#include "Color.h"

#include "Appearance.h"

#include <QPalette>

namespace {
QColor pick(QColor light, QColor dark) {
    return Appearance::shared().isDark() ? dark : light;
}
} // namespace

// The desktop's semantic colours as light/dark pairs.
QColor Color::controlBackground() { return pick(QColor(0xffffff), QColor(0x1e1e1e)); }
QColor Color::secondaryBackground() { return pick(QColor(0xe6e6e9), QColor(0x232325)); }
QColor Color::windowBackground() { return pick(QColor(0xececec), QColor(0x2b2b2d)); }
QColor Color::primaryText() { return pick(QColor(0x1d1d1f), QColor(0xf2f2f2)); }
QColor Color::secondaryText() { return pick(QColor(0x6e6e73), QColor(0xa1a1a6)); }
QColor Color::primaryAccent() { return pick(QColor(0x007aff), QColor(0x0a84ff)); }
// Derived from the accent, so it follows both the scheme and any change to that pair.
QColor Color::secondaryAccent() { return withOpacity(primaryAccent(), 0.8); }
QColor Color::success() { return pick(QColor(0x28a745), QColor(0x32d74b)); }
QColor Color::warning() { return pick(QColor(0xe67e00), QColor(0xff9f0a)); }
QColor Color::error() { return pick(QColor(0xe0352b), QColor(0xff453a)); }
QColor Color::cardBackground() { return pick(QColor(0xffffff), QColor(0x1e1e1e)); }
QColor Color::disabledBackground() { return withOpacity(pick(QColor(0x8e8e93), QColor(0x6e6e73)), 0.3); }
QColor Color::inputBackground() { return pick(QColor(0xffffff), QColor(0x1c1c1e)); }
// Built from four components because QColor's constructor from a single RGB number ignores alpha.
// An alpha of 40 out of 255 is about 16% opaque.
QColor Color::inputBorder() { return pick(QColor(0, 0, 0, 40), QColor(255, 255, 255, 46)); }
QColor Color::divider() { return pick(QColor(0, 0, 0, 40), QColor(255, 255, 255, 46)); }
// The same black in both appearances, at about 5% opacity. CardView spreads it over several rings.
QColor Color::lightShadow() { return QColor(0, 0, 0, 13); }
QColor Color::shadow() { return QColor(0, 0, 0, 26); }

QPalette Color::applicationPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, windowBackground());
    palette.setColor(QPalette::WindowText, primaryText());
    palette.setColor(QPalette::Base, controlBackground());
    palette.setColor(QPalette::AlternateBase, secondaryBackground());
    palette.setColor(QPalette::Text, primaryText());
    palette.setColor(QPalette::PlaceholderText, secondaryText());
    palette.setColor(QPalette::Button, pick(QColor(0xf5f5f7), QColor(0x3a3a3c)));
    palette.setColor(QPalette::ButtonText, primaryText());
    palette.setColor(QPalette::Highlight, primaryAccent());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, primaryAccent());
    palette.setColor(QPalette::ToolTipBase, controlBackground());
    palette.setColor(QPalette::ToolTipText, primaryText());
    palette.setColor(QPalette::Light, pick(QColor(0xffffff), QColor(0x4a4a4c)));
    palette.setColor(QPalette::Midlight, pick(QColor(0xe5e5e5), QColor(0x3a3a3c)));
    palette.setColor(QPalette::Mid, pick(QColor(0xc7c7cc), QColor(0x48484a)));
    palette.setColor(QPalette::Dark, pick(QColor(0x8e8e93), QColor(0x1c1c1e)));
    // The calls above set a role for all colour groups at once, so the disabled colours must come
    // after them or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, secondaryText());
    return palette;
}

QString Color::css(const QColor& color) {
    // Alpha is written as a fraction with three decimals, while the channels stay 0 to 255: black
    // with alpha 40 becomes "rgba(0, 0, 0, 0.157)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

QColor Color::withOpacity(QColor color, double opacity) {
    // Multiplies instead of replacing, so a translucent colour stays translucent: 0.5 applied to
    // an alpha of 0.3 gives 0.15. The colour is a copy, and the caller's own is unchanged.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}
