#pragma once

#include "AudioSource.h"

#include <QMap>
#include <QString>

#include <optional>

class DefaultBrowserFinder;

// "recording_metadata.json": what a recording folder holds (its chunks, their
// length, where the system audio came from), written when the recording stops.
struct RecordingMetadata {
    QString sessionTimestamp;
    QString folder;
    qint64 lastChunkIndex = 0;
    double chunkDurationSeconds = 0;
    qint64 recordedAtMs = 0; // since the epoch

    // The selected application, or else the default browser's playback stream
    // (a process scan and a sound-server query: not for the main thread).
    static QMap<QString, QString> describeAudioSource(const std::optional<AudioSource>& selected,
                                                      const DefaultBrowserFinder& browserFinder);

    QByteArray json(const QMap<QString, QString>& audioSource) const;
    // Into the folder; false (and logged) when it could not be written.
    bool write(const QMap<QString, QString>& audioSource) const;
};
