#pragma once

#include <QDateTime>
#include <QUrl>

// One finished chunk (or eager snapshot) of a recording, handed to the transcriber.
struct AudioChunk {
    QUrl systemAudioURL;
    QUrl micAudioURL;
    QDateTime startTime;
    QDateTime endTime;
    bool isPartial = false;
    bool isEager = false;
};
