#pragma once

#include <QString>
#include <QUrl>

// What came of one update check, for the screens to tell the user. A plain value;
// every text in it is plain text (the release notes come from the feed's server).
struct UpdateCheckOutcome {
    enum class Kind {
        updateAvailable,  // a newer version can be downloaded from `downloadURL`
        upToDate,         // the feed offers nothing newer than this build
        failed,           // the check could not be made; `message` says why
        managedByPackage, // this build is updated by the package it was installed with
    };

    Kind kind = Kind::failed;
    // The user asked for this check (rather than the daily schedule).
    bool userInitiated = true;
    QString message;
    QString latestVersion;
    QUrl downloadURL;
    QString releaseNotes;
};
