#include "AudioFile.h"

#include "RecordingError.h"

#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <algorithm>
#include <cerrno>

Result<std::unique_ptr<AudioFile>> AudioFile::openForWriting(const QString& path, double sampleRate) {
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    errno = 0;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file) {
        const int cause = errno;
        // The header did not fit: an empty file is all the failed open left.
        if (QFileInfo(path).size() == 0)
            QFile::remove(path);
        if (cause == ENOSPC || cause == EDQUOT)
            return Error(RecordingError{RecordingError::Case::diskFull, path});
        return Error{
            QStringLiteral("AudioFile"), sf_error(nullptr),
            QStringLiteral("Could not create %1: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr)))};
    }
    return std::unique_ptr<AudioFile>(new AudioFile(path, file));
}

AudioFile::AudioFile(QString path, sf_private_tag* file) : m_path(std::move(path)), m_file(file) {
    m_buffer.reserve(bufferFrames);
}

AudioFile::~AudioFile() {
    close();
}

Result<void> AudioFile::write(const float* samples, size_t frames) {
    if (!m_file)
        return Error{QStringLiteral("AudioFile"), 0, QStringLiteral("%1 is closed").arg(m_path)};
    Result<void> written;
    while (frames > 0) {
        const size_t taken = std::min(frames, bufferFrames - m_buffer.size());
        m_buffer.insert(m_buffer.end(), samples, samples + taken);
        samples += taken;
        frames -= taken;
        if (m_buffer.size() == bufferFrames) {
            if (auto flushed = flush(); !flushed)
                written = flushed;
        }
    }
    return written;
}

Result<void> AudioFile::flush() {
    const auto frames = sf_count_t(m_buffer.size());
    const bool written = sf_writef_float(m_file, m_buffer.data(), frames) == frames;
    m_buffer.clear();
    if (!written)
        return Error{
            QStringLiteral("AudioFile"), sf_error(m_file),
            QStringLiteral("Could not write %1: %2").arg(m_path, QString::fromUtf8(sf_strerror(m_file)))};
    return {};
}

void AudioFile::close() {
    if (!m_file)
        return;
    if (!m_buffer.empty())
        flush();
    sf_close(m_file);
    m_file = nullptr;
}
