#pragma once

#include <QString>
#include <QStringList>

// Gives Linux programs the application identifiers of their counterparts on
// other desktops, so meeting applications are recognized by one name. A
// program is known by its Flatpak id, Snap name, window class or executable.
namespace BundleIdentifierAliases {

// The identifier of the first identity that has a counterpart; otherwise the
// first non-empty identity as it stands; empty when there is none.
QString bundleIdentifier(const QStringList& identities);

} // namespace BundleIdentifierAliases
