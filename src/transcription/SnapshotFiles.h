#pragma once

#include <QUrl>

#include <optional>

struct AudioChunk;

// The temporary files of an eager snapshot, removed when the last holder lets
// go, whether its outcome was handled or dropped. Never used for finished chunks,
// whose files stay in the recording folder.
class SnapshotFiles {
public:
    explicit SnapshotFiles(const AudioChunk& snapshot, std::optional<QUrl> mixed = std::nullopt);
    ~SnapshotFiles();
    SnapshotFiles(const SnapshotFiles&) = delete;
    SnapshotFiles& operator=(const SnapshotFiles&) = delete;

    // Removes the snapshot's system-audio and microphone files now; failures are ignored.
    static void remove(const AudioChunk& snapshot);

private:
    QUrl m_system;
    QUrl m_mic;
    std::optional<QUrl> m_mixed;
};
