#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// A finished recording folder as read back after the stop: its regular files and
// what its "recording_metadata.json" says.
struct RecordingResult {
    QUrl folderURL;
    QList<QUrl> files;
    QString timestamp;
    qint64 totalChunks = 0;

    // The folder's result, or nothing when the folder or its readable, valid
    // metadata file is missing.
    static std::optional<RecordingResult> load(const QUrl& folder);

    // The files whose extension is exactly "wav".
    QList<QUrl> audioFiles() const;
};
