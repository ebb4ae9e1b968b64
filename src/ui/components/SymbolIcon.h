#pragma once

#include <QIcon>
#include <QString>

// The symbol images the screens name, mapped in one table to freedesktop icon
// theme names and loaded from the desktop's icon theme, with the installed
// theme as the fallback, so every symbol shows on a bare desktop too.
namespace SymbolIcon {
// The theme icon for a symbol name; a null icon for a name the table lacks.
QIcon named(const QString& symbol);
// The theme name the table maps a symbol to, or "" when it has none.
QString themeName(const QString& symbol);
// Sets the fallback theme; called once at start-up.
void installFallbackTheme();
} // namespace SymbolIcon
