#pragma once

#include <QString>

#include <optional>

// The desktop's default web browser: the handler of https links in the
// freedesktop MIME associations (mimeapps.list), with what its desktop entry says.
struct DefaultBrowser {
    QString desktopId;       // "firefox-esr.desktop"
    QString desktopFilePath; // where the entry was found
    QString name;            // the entry's Name
    QString executable;      // file name of the program its Exec line starts

    // Reads the settings afresh each call; nothing when no browser is set or its entry is missing.
    static std::optional<DefaultBrowser> find();
};
