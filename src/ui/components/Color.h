#pragma once

#include <QColor>

class QPalette;

// The named colours every screen takes its colours from. Each is a light/dark
// pair that follows Appearance, so a colour read after a change of appearance
// is the new one; screens repaint on Appearance::changed.
//
// Main thread only.
struct Color {
    static QColor controlBackground();
    static QColor secondaryBackground();
    static QColor windowBackground();
    static QColor primaryText();
    static QColor secondaryText();
    static QColor primaryAccent();
    static QColor secondaryAccent();
    static QColor success();
    static QColor warning();
    static QColor error();
    static QColor cardBackground();
    static QColor disabledBackground();
    static QColor inputBackground();
    static QColor inputBorder();
    static QColor divider();
    static QColor lightShadow();
    static QColor shadow();

    // The application palette built from the named colours for the current appearance.
    static QPalette applicationPalette();
    // A colour's CSS form for style sheets ("rgba(r, g, b, a)").
    static QString css(const QColor& color);
    // The colour with its opacity multiplied by `opacity` (0 to 1).
    static QColor withOpacity(QColor color, double opacity);
};
