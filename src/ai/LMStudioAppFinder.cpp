/*
 * Locates LM Studio by name, first among the running applications and then in the application
 * folders. Both searches use isLMStudioName(), and the first hit ends them. The overload without
 * arguments supplies the real applications and folders, while the other works on whatever lists it
 * is given.
 */
#include "LMStudioAppFinder.h"

#include "platform/Paths.h"
#include "platform/RunningApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

bool LMStudioAppFinder::isLMStudioName(const QString& name) {
    // The look-behind demands an ending of "studio" or ".appimage". So "lm-studio" and
    // "LM-Studio-x64.AppImage" match, while "LM Studio Helper" and "lm-studio.desktop" do not.
    static const QRegularExpression pattern(QStringLiteral(R"(^lm[-_ ]?studio([-_ .].*)?(?<=studio|\.appimage)$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

std::optional<QString> LMStudioAppFinder::find(const QList<RunningApplication>& runningApplications,
                                               const QStringList& applicationFolders) {
    const auto running = std::find_if(runningApplications.begin(), runningApplications.end(), [](const auto& app) {
        return isLMStudioName(QFileInfo(app.executablePath).fileName()) || isLMStudioName(app.localizedName);
    });
    // An application matched by its localized name may have an empty path; the folders are
    // searched then.
    if (running != runningApplications.end() && !running->executablePath.isEmpty())
        return running->executablePath;
    for (const auto& folder : applicationFolders) {
        // Takes directories as well as files, since an installation may be either. Sorting by name
        // makes the choice among several matches repeatable, and a folder that does not exist
        // yields no entries.
        const auto entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        const auto installed = std::find_if(entries.begin(), entries.end(),
                                            [](const QFileInfo& entry) { return isLMStudioName(entry.fileName()); });
        if (installed != entries.end())
            return installed->absoluteFilePath();
    }
    return std::nullopt;
}

std::optional<QString> LMStudioAppFinder::find() {
    return find(RunningApplication::all(),
                {QStringLiteral("/opt"), Paths::homeDirectory() + QStringLiteral("/Applications")});
}
