/*
 * Finds the icon by one name, in the theme and in the bundled SVG's path alike.
 */
#include "ApplicationIcon.h"

#include <QIcon>

namespace ApplicationIcon {

QIcon icon() {
    return QIcon::fromTheme(name, QIcon(QStringLiteral(":/icons/") + name + QStringLiteral(".svg")));
}

} // namespace ApplicationIcon
