#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// A finished recording folder as read back after the stop: its regular files and
// what its "recording_metadata.json" says.
struct RecordingResult {
    QUrl folderURL;
    QList<QUrl> files;
    QString timestamp;
    qint64 totalChunks = 0;

    // The files whose extension is exactly "wav".
    QList<QUrl> audioFiles() const;
};
