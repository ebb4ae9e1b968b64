#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

// The update feed's one JSON object:
//   {"version": "1.4.0", "downloadURL": "https://…", "releaseNotes": "…"}
// "releaseNotes" may be left out. A plain value.
struct UpdateFeed {
    QVersionNumber version;
    QString versionText;
    QUrl downloadURL;
    QString releaseNotes;

    // Nothing unless the body is that object with a dotted numeric version and an
    // absolute http(s) download address: the address is opened in the browser,
    // so nothing else from a server is taken.
    static std::optional<UpdateFeed> parse(const QByteArray& body);

    // Whether `version` is newer than `currentVersion`; a current version that is
    // not a dotted number counts as older than any.
    bool isNewerThan(const QString& currentVersion) const;
};
