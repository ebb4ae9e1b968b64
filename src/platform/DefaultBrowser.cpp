#include "DefaultBrowser.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QStringList associationFiles() {
    QStringList files;
    for (const auto& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << QDir(dir).filePath(QStringLiteral("mimeapps.list"));
    for (const auto& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        files << QDir(dir).filePath(QStringLiteral("mimeapps.list"));
    return files;
}

QString desktopFile(const QString& desktopId) {
    for (const auto& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QString path = QDir(dir).filePath(desktopId);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// The entries' values are plain text: QSettings' own escaping would mangle Exec lines.
QString entryValue(const QString& path, const QString& group, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
        else if (inGroup && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1).trimmed();
    }
    return {};
}

} // namespace

std::optional<DefaultBrowser> DefaultBrowser::find() {
    const QString group = QStringLiteral("Default Applications");
    for (const auto& scheme :
         {QStringLiteral("x-scheme-handler/https"), QStringLiteral("x-scheme-handler/http")}) {
        for (const auto& associations : associationFiles()) {
            for (const auto& id :
                 entryValue(associations, group, scheme).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const QString path = desktopFile(id.trimmed());
                if (path.isEmpty())
                    continue;
                const QString entry = QStringLiteral("Desktop Entry");
                const QString program =
                    entryValue(path, entry, QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0);
                const QString found = QStandardPaths::findExecutable(program);
                return DefaultBrowser{id.trimmed(), path, entryValue(path, entry, QStringLiteral("Name")),
                                      QFileInfo(found.isEmpty() ? program : found).canonicalFilePath()};
            }
        }
    }
    return std::nullopt;
}

bool DefaultBrowser::isRunningAs(const QString& executablePath, const QString& processName) const {
    if (executable.isEmpty())
        return false;
    const QString name = QFileInfo(executable).fileName();
    return executablePath == executable || QFileInfo(executablePath).fileName() == name ||
           (!processName.isEmpty() && processName == name.left(15));
}
