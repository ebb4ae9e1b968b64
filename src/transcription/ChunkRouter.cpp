/*
 * Numbers each chunk and calls a copy of the sink outside the lock; at index 4 a snapshot and the
 * final chunk get 4, the next snapshot 5.
 */
#include "ChunkRouter.h"

#include "SnapshotFiles.h"

#include "audio/AudioChunk.h"

void ChunkRouter::setSink(Sink sink) {
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}

void ChunkRouter::handleCompletedChunk(const AudioChunk& chunk, const QString& recording) {
    const qint64 index = chunk.isEager ? m_index.load() : m_index.fetch_add(1);
    Sink sink;
    {
        std::lock_guard lock(m_mutex);
        sink = m_sink;
    }
    if (!sink)
        return SnapshotFiles::discard(chunk);
    sink(chunk, index, recording);
}
