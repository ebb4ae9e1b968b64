/*
 * Gives Qt the application's names, then installs the fallback symbol theme and the popup support.
 */
#include "ApplicationSetup.h"

#include "ApplicationIcon.h"

#include "ui/components/AccessiblePopups.h"
#include "ui/components/SymbolIcon.h"

#include <QApplication>

namespace ApplicationSetup {

void prepare() {
    QApplication::setApplicationName(QStringLiteral("BrindleQuorum"));
    QApplication::setApplicationDisplayName(QStringLiteral("BrindleQuorum"));
    // The desktop file's name goes without its .desktop suffix, the form Qt expects.
    QApplication::setDesktopFileName(ApplicationIcon::name);
    SymbolIcon::installFallbackTheme();
    AccessiblePopups::install();
}

} // namespace ApplicationSetup
