/*
 * Puts a downloaded model folder at its final path, replacing one that is already there. install()
 * first brings the download next to the target under an ".incoming" name, by a rename or, between
 * file systems, by a copy; after that, renames inside one directory are enough. An existing model
 * is exchanged with the new one in a single call or, if that fails, set aside and put back should
 * the new one not take its place.
 */
#include "ModelFolder.h"

#include "platform/Log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {

// The path and the system's words go to the log; the user reads what to do.
Error fileSystemError(const QString& what, const QString& path, int code) {
    Log(QStringLiteral("ModelFolder"))
        .error("%s \"%s\": %s", qUtf8Printable(what), qUtf8Printable(path), std::strerror(code));
    return {QStringLiteral("NSPOSIXErrorDomain"), code,
            QStringLiteral("The model could not be saved on this computer. Check that the disk has free space and "
                           "your home folder can be written, then try again.")};
}

bool copyRecursively(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // With from "/a/m" and to "/b/m", the entry "/a/m/x/w.bin" goes to "/b/m/x/w.bin".
        const QString target = QDir(to).filePath(source.relativeFilePath(entry.absoluteFilePath()));
        // QFile::copy does not overwrite, so a file already at the target makes the whole copy
        // fail.
        if (entry.isDir() ? !QDir().mkpath(target) : !QFile::copy(entry.absoluteFilePath(), target))
            return false;
    }
    return true;
}

// Moves a folder to a path that does not exist yet, across file systems too.
Result<void> moveFolder(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    // Saved at once, before another call can change errno. EXDEV means the paths are on different
    // file systems, the one case where copying helps.
    const int code = errno;
    if (code != EXDEV)
        return fileSystemError(QStringLiteral("Could not move the model to"), to, code);
    if (!copyRecursively(from, to)) {
        // A partial copy is removed and the source left alone, so the download is still there
        // after a failure.
        QDir(to).removeRecursively();
        return fileSystemError(QStringLiteral("Could not copy the model to"), to, EIO);
    }
    QDir(from).removeRecursively();
    return {};
}

} // namespace

namespace ModelFolder {

Result<void> install(const QString& downloaded, const QString& expected) {
    const QString parent = QFileInfo(expected).absolutePath();
    if (!QDir().mkpath(parent))
        return fileSystemError(QStringLiteral("Could not create"), parent, EACCES);
    const QString incoming = expected + QStringLiteral(".incoming");
    // Clears what an interrupted install left behind; a rename onto a folder that is not empty
    // would fail.
    QDir(incoming).removeRecursively();
    if (auto moved = moveFolder(downloaded, incoming); !moved)
        return moved;
    const QByteArray target = QFile::encodeName(expected);
    const QByteArray staged = QFile::encodeName(incoming);
    if (!QFileInfo::exists(expected)) {
        if (std::rename(staged.constData(), target.constData()) != 0)
            return fileSystemError(QStringLiteral("Could not move the model to"), expected, errno);
        return {};
    }
    // Swap in one step: the working model is never missing.
    if (renameat2(AT_FDCWD, staged.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
        // After the exchange this path holds the old model, so that is what gets deleted.
        QDir(incoming).removeRecursively();
        return {};
    }
    // File systems without an exchange: set the old one aside, put the new one in, restore on failure.
    const QString previous = expected + QStringLiteral(".previous");
    QDir(previous).removeRecursively();
    const QByteArray aside = QFile::encodeName(previous);
    if (std::rename(target.constData(), aside.constData()) != 0)
        return fileSystemError(QStringLiteral("Could not replace"), expected, errno);
    if (std::rename(staged.constData(), target.constData()) != 0) {
        // Kept because the rename that restores the old model may overwrite errno.
        const int code = errno;
        std::rename(aside.constData(), target.constData());
        return fileSystemError(QStringLiteral("Could not move the model to"), expected, code);
    }
    QDir(previous).removeRecursively();
    return {};
}

} // namespace ModelFolder
