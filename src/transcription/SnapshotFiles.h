#pragma once

#include <QUrl>

#include <optional>

struct AudioChunk;

// The temporary files of an eager snapshot, removed when the last holder lets
// go, whether its outcome was handled or dropped. Never used for finished chunks,
// whose files stay in the recording folder.
class SnapshotFiles {
public:
    explicit SnapshotFiles(const AudioChunk& snapshot);
    ~SnapshotFiles();
    SnapshotFiles(const SnapshotFiles&) = delete;
    SnapshotFiles& operator=(const SnapshotFiles&) = delete;

    // The mix made of the snapshot for the upload goes with it.
    void setMixed(const QUrl& mixed) { m_mixed = mixed; }

    // A chunk that nothing will transcribe: a snapshot's files are removed now
    // (failures are ignored); a finished chunk's stay in the recording folder.
    static void discard(const AudioChunk& chunk);

private:
    QUrl m_system;
    QUrl m_mic;
    std::optional<QUrl> m_mixed;
};
