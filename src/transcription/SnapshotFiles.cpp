#include "SnapshotFiles.h"

#include "audio/AudioChunk.h"

#include <QFile>

SnapshotFiles::SnapshotFiles(const AudioChunk& snapshot)
    : m_system(snapshot.systemAudioURL), m_mic(snapshot.micAudioURL) {}

SnapshotFiles::~SnapshotFiles() {
    QFile::remove(m_system.toLocalFile());
    QFile::remove(m_mic.toLocalFile());
    // The upload may have been the system file itself; a mix of the snapshot lies beside it.
    if (m_mixed && *m_mixed != m_system && *m_mixed != m_mic)
        QFile::remove(m_mixed->toLocalFile());
}

void SnapshotFiles::discard(const AudioChunk& chunk) {
    if (!chunk.isEager)
        return;
    QFile::remove(chunk.systemAudioURL.toLocalFile());
    QFile::remove(chunk.micAudioURL.toLocalFile());
}
