#pragma once

#include "transcription/ChunkLedger.h"

#include <QList>
#include <QString>

// How many meetings a notes file holds and the longest one's duration, read
// straight from the file by a test that runs the real program, with what the
// newest and the oldest meeting kept.
struct StoredMeetings {
    int count = 0;
    double longest = 0;

    struct Meeting {
        QString title;
        QString userNotes;
        QString transcript;
        QString recordingPath;
        double duration = 0;
        QString structuredTranscript;
        QString aiNotes;
        // As the store writes it: "2024-05-01T09:30:00Z", whole seconds.
        QString updatedAt;

        // The chunks its recording handed to transcription, as the recording's folder records them.
        QList<ChunkLedger::Entry> recordedChunks() const;
        // Each of them answered, and there is one at least.
        bool everyChunkAnswered() const;
    };
    Meeting newest;
    Meeting oldest;

    static StoredMeetings read(const QString& databasePath);
};
