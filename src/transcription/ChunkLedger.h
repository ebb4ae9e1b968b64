#pragma once

#include "audio/AudioChunk.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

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
// The ledger also names the meeting (note) the recording belongs to, when the
// session said so: a resumed meeting's note keeps only its newest folder, so
// an older one is found by that name. Once every chunk of a folder is
// answered the folder gets the marker "transcription_complete" beside the
// ledger, and the next start passes it by without reading the ledger; a chunk
// handed over later takes the marker away first.
//
// Main thread, except read() and isComplete(). The files are written on a
// queue of their own, in the order of the changes; destruction waits for the
// writes queued.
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

    // What a folder's ledger holds.
    struct Folder {
        // None in a ledger of an earlier build, or of a recording no meeting claimed.
        QUuid note;
        QList<Entry> entries;
        bool operator==(const Folder&) const = default;
    };

    static const QString fileName;
    static const QString completeMarkerName;

    ChunkLedger();
    ~ChunkLedger();
    ChunkLedger(const ChunkLedger&) = delete;
    ChunkLedger& operator=(const ChunkLedger&) = delete;

    // The folder's ledger; nothing when it has none or one that cannot be read. Any thread.
    static std::optional<Folder> read(const QString& folder);
    // Whether every chunk of the folder was answered, as its marker says. Any thread.
    static bool isComplete(const QString& folder);

    // The recording belongs to the note `id`: its ledger names it from now on.
    void belongsTo(const QString& recording, const QUuid& id);
    // A finished chunk of `recording` went to transcription with `index`.
    void handed(const QString& recording, const AudioChunk& chunk, qint64 index);
    // Its transcription ended, every file transcribed or not.
    void settled(const QString& recording, qint64 index, bool answered);
    // Takes over a folder's ledger as read from its file, to record what
    // becomes of it in this run; a folder this run already keeps stays as
    // kept, since its file may not have caught up yet. What it keeps now.
    const Folder& adopt(const QString& recording, const Folder& folder);
    // The chunk of `recording` handed over with `index`; none when it is not kept.
    std::optional<Entry> entry(const QString& recording, qint64 index) const;
    // Marks folders found with every chunk answered by a ledger without its
    // marker (an earlier build's); a folder this run handed chunks of keeps
    // what its own writes say.
    void markComplete(const QStringList& folders);

private:
    void write(const QString& recording);

    QHash<QString, Folder> m_folders;
    std::unique_ptr<SerialQueue> m_queue;
};
