/*
 * Turns Qt's answers about system folders into path strings, without creating the folders.
 */
#include "Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace Paths {

QString homeDirectory() { return QDir::homePath(); }

QString homeDocumentsDirectory() { return QDir(homeDirectory()).filePath(QStringLiteral("Documents")); }

QString userDocumentsDirectory() {
    const auto location = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt gives an empty string when it cannot determine the location, and "Documents" under the
    // home folder then stands in.
    return location.isEmpty() ? homeDocumentsDirectory() : location;
}

QString temporaryDirectory() { return QDir::tempPath(); }

QString configDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("BrindleQuorum"));
}

} // namespace Paths
