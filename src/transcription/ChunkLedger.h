#pragma once

#include "audio/AudioChunk.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class SerialQueue;

// What became of every finished chunk handed to transcription: whether each
// of its files was transcribed. Kept beside the chunk files as
// "transcription_progress.json" in the recording's folder, so a chunk the
// program could not finish (a quit that did not wait for it, a logout, a
// crash) is found at the next start and transcribed then. Readers of the
// recording folder look only for its WAV files and "recording_metadata.json".
//
// Main thread, except read(). The file is written on a queue of its own, in
// the order of the changes; destruction waits for the writes queued.
class ChunkLedger {
public:
    struct Entry {
        // The number in the chunk's file names.
        qint64 file = 0;
        // The index its results carry.
        qint64 chunkIndex = 0;
        QDateTime startTime;
        QDateTime endTime;
        bool isPartial = false;
        // Every file of the chunk was transcribed (with words or without).
        bool answered = false;

        AudioChunk chunk(const QString& folder) const;
        bool operator==(const Entry&) const = default;
    };

    static const QString fileName;

    ChunkLedger();
    ~ChunkLedger();
    ChunkLedger(const ChunkLedger&) = delete;
    ChunkLedger& operator=(const ChunkLedger&) = delete;

    // The folder's entries; nothing when it has no ledger or one that cannot be read. Any thread.
    static std::optional<QList<Entry>> read(const QString& folder);

    // A finished chunk of `recording` went to transcription with `index`.
    void handed(const QString& recording, const AudioChunk& chunk, qint64 index);
    // Its transcription ended, every file transcribed or not.
    void settled(const QString& recording, qint64 index, bool answered);
    // Takes over a folder's entries as read from its file, to record what
    // becomes of them in this run.
    void adopt(const QString& recording, const QList<Entry>& entries);

private:
    void write(const QString& recording);

    QHash<QString, QList<Entry>> m_entries;
    std::unique_ptr<SerialQueue> m_queue;
};
