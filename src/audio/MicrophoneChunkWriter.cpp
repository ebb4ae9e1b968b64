/*
 * Gathers microphone samples in memory on the caller's thread and writes them to successive files
 * on a serial queue, so append() does no disk work itself. append() queues a block once enough is
 * pending; startNext() and finish() take what is left as the current file's tail and queue its
 * write before the close. Queued jobs share ownership of State, so they can still run after the
 * writer is destroyed. Samples are dropped until openFirst() or startNext() turns accepting on.
 */
#include "MicrophoneChunkWriter.h"

#include "AudioFile.h"
#include "platform/SerialQueue.h"

#include <mutex>
#include <vector>

struct MicrophoneChunkWriter::State {
    double sampleRate = 0;
    FailureHandler onFailure;

    std::mutex mutex;
    std::vector<float> pending; // guarded by mutex
    bool accepting = false;     // guarded by mutex

    std::unique_ptr<AudioFile> file; // on the writer queue only, once anything was queued

    // On the writer queue. A failed write loses only the samples not yet on disk.
    void write(const std::vector<float>& samples) {
        // There is no file after a failed open, and blocks still queued then are dropped.
        if (file && !samples.empty())
            file->write(samples.data(), samples.size());
    }
    void close() {
        if (file)
            file->close();
        file.reset();
    }
    void open(const QString& path) {
        auto opened = AudioFile::openForWriting(path, sampleRate);
        if (opened) {
            file = std::move(opened.value());
            return;
        }
        {
            // Stops append() from gathering samples for a file that does not exist; a later
            // startNext() turns accepting on again. The lock ends before the handler runs, so the
            // handler may call back into the writer without a deadlock.
            std::lock_guard lock(mutex);
            accepting = false;
            pending.clear();
        }
        if (onFailure)
            onFailure(opened.error());
    }
    // The samples gathered so far; later ones are kept only when `keepAccepting`.
    std::vector<float> takePending(bool keepAccepting) {
        std::vector<float> taken;
        std::lock_guard lock(mutex);
        // Samples and flag change under one lock, so no append() can come between them.
        taken.swap(pending);
        accepting = keepAccepting;
        return taken;
    }
};

MicrophoneChunkWriter::MicrophoneChunkWriter(SerialQueue& queue, double sampleRate, FailureHandler onFailure)
    : m_queue(queue), m_state(std::make_shared<State>()) {
    m_state->sampleRate = sampleRate;
    m_state->onFailure = std::move(onFailure);
}

MicrophoneChunkWriter::~MicrophoneChunkWriter() = default;

Result<void> MicrophoneChunkWriter::openFirst(const QString& path) {
    auto opened = AudioFile::openForWriting(path, m_state->sampleRate);
    if (!opened)
        return opened.error();
    // Nothing is queued for this writer yet, so the queue cannot be using the file.
    m_state->file = std::move(opened.value());
    std::lock_guard lock(m_state->mutex);
    m_state->accepting = true;
    return {};
}

void MicrophoneChunkWriter::startNext(const QString& path) {
    // The tail is taken here, at the call, and not when the job runs: samples appended once this
    // has returned go to the new path.
    m_queue.async([state = m_state, tail = m_state->takePending(true), path] {
        state->write(tail);
        state->close();
        state->open(path);
    });
}

void MicrophoneChunkWriter::finish() {
    m_queue.async([state = m_state, tail = m_state->takePending(false)] {
        state->write(tail);
        state->close();
    });
}

void MicrophoneChunkWriter::afterQueuedWork(std::function<void()> work) {
    m_queue.async(std::move(work));
}

void MicrophoneChunkWriter::append(const float* samples, size_t frames, bool silent) {
    std::vector<float> block;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->accepting)
            return;
        auto& pending = m_state->pending;
        // Silence is stored as zeros so the recording keeps its length; `samples` is not read
        // then.
        if (silent)
            pending.insert(pending.end(), frames, 0.0f);
        else
            pending.insert(pending.end(), samples, samples + frames);
        // Fragments are not split, so a block can be longer than blockFrames.
        if (pending.size() < blockFrames)
            return;
        block.swap(pending);
    }
    m_queue.async([state = m_state, block = std::move(block)] { state->write(block); });
}
