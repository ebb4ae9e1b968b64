#pragma once

#include <QString>

#include <optional>

// The desktop's default web browser: the handler of https links (http when
// none) as GIO resolves the freedesktop MIME associations, with what its
// desktop entry says.
struct DefaultBrowser {
    QString desktopId;       // "firefox-esr.desktop"
    QString desktopFilePath; // where the entry was found
    QString name;            // the entry's Name
    QString executable;      // the program its Exec line starts, as found on PATH with links resolved

    // Whether a running program is this browser: the same file, or a wrapper
    // script's program started under the same name.
    bool isRunningAs(const QString& executablePath, const QString& processName) const;

    // Nothing when no browser is set or its entry is missing or names no program
    // that exists. A changed association is seen once GIO's file monitor has
    // reported it, a moment after the change. Safe on any thread.
    static std::optional<DefaultBrowser> find();
};
