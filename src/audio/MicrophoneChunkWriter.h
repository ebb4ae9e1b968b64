#pragma once

#include "platform/Error.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

class SerialQueue;

// Writes the microphone into the running chunk's file without letting the disk
// hold up the sound server: its thread only copies samples out (append), and a
// writer queue of our own writes them, in blocks, into whatever file is open at
// that point of the sample stream. Switching files is one step in that stream,
// so every sample lands in the chunk it was recorded for.
//
// Threads: append() on the sound server's thread; openFirst(), startNext() and
// finish() on the owner's thread; afterQueuedWork() from any thread. The
// failure handler and work given to afterQueuedWork() run on the writer queue.
// The writer queue is the owner's and outlives the writer: work queued before
// this object dies still runs, and the files it closes come out complete.
class MicrophoneChunkWriter {
public:
    using FailureHandler = std::function<void(const Error&)>;

    // Samples gathered before the writer queue is woken: about a third of a
    // second at common rates.
    static constexpr size_t blockFrames = 16384;

    // `queue` is the writer queue; it outlives every write asked of this writer.
    MicrophoneChunkWriter(SerialQueue& queue, double sampleRate, FailureHandler onFailure);
    ~MicrophoneChunkWriter();
    MicrophoneChunkWriter(const MicrophoneChunkWriter&) = delete;
    MicrophoneChunkWriter& operator=(const MicrophoneChunkWriter&) = delete;

    // Creates the first file here and now, so a recording's start can report it;
    // only before anything else was asked of this writer.
    Result<void> openFirst(const QString& path);
    // Later samples go to a new file at `path`; the running one is completed.
    // A file that cannot be created reaches the failure handler, and samples are
    // dropped until the next startNext().
    void startNext(const QString& path);
    // Completes the running file; later samples are dropped until startNext().
    void finish();
    // Runs `work` on the writer queue once every file step asked for so far is done.
    void afterQueuedWork(std::function<void()> work);

    // With `silent`, as many zeros as `frames` instead of the samples.
    void append(const float* samples, size_t frames, bool silent);

private:
    struct State;
    SerialQueue& m_queue;
    std::shared_ptr<State> m_state;
};
