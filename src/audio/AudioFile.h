#pragma once

#include "platform/Error.h"

#include <QString>

#include <cstddef>
#include <memory>

struct sf_private_tag;

// A WAVE file of 32-bit float mono samples, open for writing. The header's sizes
// are written when the file is closed (close() or destruction); until then a
// reader may meet an incomplete header. Not thread-safe.
class AudioFile {
public:
    static Result<std::unique_ptr<AudioFile>> openForWriting(const QString& path, double sampleRate);
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    const QString& path() const { return m_path; }
    Result<void> write(const float* samples, size_t frames);
    void close();

private:
    AudioFile(QString path, sf_private_tag* file) : m_path(std::move(path)), m_file(file) {}

    QString m_path;
    sf_private_tag* m_file;
};
