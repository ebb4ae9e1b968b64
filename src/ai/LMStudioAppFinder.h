#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct RunningApplication;

// Where LM Studio is on this system, running or installed.
class LMStudioAppFinder {
public:
    // "lm-studio" (the program in the AppImage and in an unpacked install), an
    // install folder such as "LM-Studio" or "LM Studio", and the AppImage itself,
    // named like "LM-Studio-0.3.5-x64.AppImage".
    static bool isLMStudioName(const QString& name);

    // The program of the first running LM Studio (its program "lm-studio", or the
    // LM Studio AppImage that runs it, by file or process name), else an LM Studio
    // AppImage or install folder (such as "LM-Studio") in one of the folders.
    static std::optional<QString> find(const QList<RunningApplication>& runningApplications,
                                       const QStringList& applicationFolders);
    // The same on this system: its processes, /opt and ~/Applications.
    static std::optional<QString> find();
};
