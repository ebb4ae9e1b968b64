/*
 * Swaps the process's home, XDG and temporary folder variables for subfolders of a fresh temporary
 * folder, and puts the earlier values back on destruction. The constructor and destructor walk the
 * same name table, so a saved value finds its variable by position alone. The environment for a
 * child process is a separate copy and leaves this process's variables as they are.
 */
#include "TemporaryHome.h"

#include "platform/DefaultBrowser.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {
const char* const variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"};

bool writeFile(const QString& path, const QByteArray& content) {
    // A short write counts as a failure, as does a parent folder that does not exist, since QFile
    // does not create folders.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}
} // namespace

TemporaryHome::TemporaryHome() {
    // Saving has to finish before the first qputenv below, or the temporary paths would be
    // restored as the originals.
    for (const char* name : variables)
        m_saved.append(qgetenv(name));
    const auto root = m_dir.path();
    QDir(root).mkpath(QStringLiteral("Documents"));
    QDir(root).mkpath(QStringLiteral(".config"));
    QDir(root).mkpath(QStringLiteral(".local/share"));
    QDir(root).mkpath(QStringLiteral(".cache"));
    QDir(root).mkpath(QStringLiteral("tmp"));
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/.cache").toUtf8());
    qputenv("TMPDIR", (root + "/tmp").toUtf8());
}

TemporaryHome::~TemporaryHome() {
    int i = 0;
    for (const char* name : variables) {
        const auto& value = m_saved.at(i++);
        // A null value means the variable was unset; one set to an empty string comes back empty
        // but not null and is set again.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

QProcessEnvironment TemporaryHome::environmentFor(const QString& root) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
    return environment;
}

bool TemporaryHome::chooseDefaultBrowser(const QByteArray& desktopId, const QByteArray& entry) const {
    const QString applications = filePath(QStringLiteral(".local/share/applications"));
    if (!QDir().mkpath(applications) ||
        !writeFile(filePath(QStringLiteral(".config/mimeapps.list")),
                   "[Default Applications]\nx-scheme-handler/https=" + desktopId + ";\n") ||
        !writeFile(QDir(applications).filePath(QString::fromUtf8(desktopId)), entry))
        return false;
    // The wait runs the event loop, so a change notice can arrive between lookups; after 10
    // seconds without a match the result is false.
    return QTest::qWaitFor(
        [&desktopId] {
            const auto browser = DefaultBrowser::find();
            return browser && browser->desktopId.toUtf8() == desktopId;
        },
        10000);
}
