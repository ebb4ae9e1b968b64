#pragma once

#include <QString>

class QIcon;

// The application's icon: the installed one from the icon theme, else the copy
// built into the program (a run from the build folder has no installed icon).
namespace ApplicationIcon {

// The icon's name in the theme, which is also the application's id on the desktop.
inline const QString name = QStringLiteral("com.tolvenhardt.BrindleQuorum");

QIcon icon();

} // namespace ApplicationIcon
