/*
 * Lists processes by walking the numeric folders of /proc and reading each one's exe link and comm
 * file, then sorts the result.
 */
#include "RunningApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QList<RunningApplication> RunningApplication::all() {
    QList<RunningApplication> applications;
    const QDir proc(QStringLiteral("/proc"));
    for (const auto& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        // Empty for a kernel thread, a process that ended since the listing, or one whose link may
        // not be read.
        const QString program = QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
        if (program.isEmpty())
            continue;
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        const QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
        applications.append({pid, program, name});
    }
    // The folder listing comes sorted by name, which puts 10 before 9, so the ids are compared as
    // numbers.
    std::sort(applications.begin(), applications.end(),
              [](const auto& a, const auto& b) { return a.processIdentifier < b.processIdentifier; });
    return applications;
}
