#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>

struct AudioChunk;

// Gives every chunk of a recording its index and passes it on to the current
// transcription sink. A final chunk takes the index and advances it in one step;
// an eager snapshot reads the index of the chunk still being recorded. Together
// with a hand-over in production order, a snapshot taken at a chunk boundary
// therefore always carries the index of the chunk it belongs to. Without a
// sink a snapshot's temporary files are removed at once.
//
// Thread-safe: chunks arrive on the recording service's hand-over thread while
// the main thread replaces the sink or resets the index. The sink is called
// outside the lock, so a sink replaced meanwhile may still
// receive the chunk it was already given.
class ChunkRouter {
public:
    // `recording` is the folder of the recording the chunk belongs to.
    using Sink = std::function<void(const AudioChunk&, qint64 chunkIndex, const QString& recording)>;

    void setSink(Sink sink);
    void setCurrentChunkIndex(qint64 index) { m_index = index; }
    qint64 currentChunkIndex() const { return m_index; }

    void handleCompletedChunk(const AudioChunk& chunk, const QString& recording);

private:
    mutable std::mutex m_mutex;
    Sink m_sink; // guarded by m_mutex
    std::atomic<qint64> m_index{0};
};
