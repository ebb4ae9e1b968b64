#pragma once

#include "platform/Error.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

struct sf_private_tag;

// A WAVE file of 32-bit float mono samples, open for writing. Samples reach the
// file in blocks of bufferFrames and at the close, which writes the header's
// sizes (close() or destruction); until then a reader may meet an incomplete
// file. Not thread-safe.
class AudioFile {
public:
    // About a third of a second at common rates: the microphone's small fragments
    // would otherwise cost a write to the disk each.
    static constexpr size_t bufferFrames = 16384;

    static Result<std::unique_ptr<AudioFile>> openForWriting(const QString& path, double sampleRate);
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    const QString& path() const { return m_path; }
    // A failure loses the samples buffered so far, and only those.
    Result<void> write(const float* samples, size_t frames);
    void close();

private:
    AudioFile(QString path, sf_private_tag* file);
    Result<void> flush();

    QString m_path;
    sf_private_tag* m_file;
    std::vector<float> m_buffer;
};
