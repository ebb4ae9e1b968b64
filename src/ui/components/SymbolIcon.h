#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

class QColor;

// The symbol images the screens name, mapped in one table to freedesktop icon
// theme names and loaded from the desktop's icon theme, with the installed
// theme as the fallback, so every symbol shows on a bare desktop too. Where no
// theme icon means what the symbol means, the table names our own drawing.
//
// Symbols are drawn in one colour, as text is: by default the palette's
// primary text colour at the moment they are painted (secondary text when
// disabled, white when selected), so they follow light and dark by themselves.
namespace SymbolIcon {
// The symbol in the text colour; a null icon for a name the table lacks.
QIcon named(const QString& symbol);
// The symbol in a fixed colour (dimmed when disabled).
QIcon named(const QString& symbol, const QColor& color);
// The theme name the table maps a symbol to, or "" when it has none (also
// when the symbol is our own drawing).
QString themeName(const QString& symbol);
// Every symbol name the table knows.
QStringList all();
// Sets the fallback theme; called once at start-up.
void installFallbackTheme();
} // namespace SymbolIcon
