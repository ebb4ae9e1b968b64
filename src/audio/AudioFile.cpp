/*
 * Writes mono float samples to a WAVE file through libsndfile, gathering them in memory so the
 * disk sees large blocks. openForWriting() is the only way to get an instance; write() fills the
 * buffer and calls flush() whenever it is full, and close() flushes the rest before it gives up
 * the handle. Failures become a RecordingError, in which errno tells a full disk or quota from
 * other causes.
 */
#include "AudioFile.h"

#include "RecordingError.h"

#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <algorithm>
#include <cerrno>

namespace {

// The path and the sound file library's words are for the log; the error says what they mean.
const Log& audioFileLog() {
    static const Log instance(QStringLiteral("AudioFile"));
    return instance;
}

} // namespace

Result<std::unique_ptr<AudioFile>> AudioFile::openForWriting(const QString& path, double sampleRate) {
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // Cleared first, so that a value left by some earlier call is not taken for the cause of this
    // failure.
    errno = 0;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file) {
        // Kept at once, since the file calls below may change errno.
        const int cause = errno;
        // The header did not fit: an empty file is all the failed open left.
        if (QFileInfo(path).size() == 0)
            QFile::remove(path);
        const QString detail = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr)));
        audioFileLog().error("Could not create %s", qPrintable(detail));
        if (cause == ENOSPC || cause == EDQUOT)
            return Error(RecordingError{RecordingError::Case::diskFull, detail});
        return Error(RecordingError{RecordingError::Case::filesNotWritable, detail});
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
        return Error(RecordingError{RecordingError::Case::filesNotWritable, m_path + QStringLiteral(" is closed")});
    Result<void> written;
    while (frames > 0) {
        // With 16000 samples buffered and 1000 passed in, 384 complete the block and the other 616
        // start the next one.
        const size_t taken = std::min(frames, bufferFrames - m_buffer.size());
        m_buffer.insert(m_buffer.end(), samples, samples + taken);
        samples += taken;
        frames -= taken;
        if (m_buffer.size() == bufferFrames) {
            // The loop goes on after a failure, so later blocks are still tried; the last failure
            // is the one returned.
            if (auto flushed = flush(); !flushed)
                written = flushed;
        }
    }
    return written;
}

Result<void> AudioFile::flush() {
    const auto frames = sf_count_t(m_buffer.size());
    errno = 0;
    const bool written = sf_writef_float(m_file, m_buffer.data(), frames) == frames;
    const int cause = errno;
    // Emptied after a failure as well: with a full buffer, write() could take no samples and would
    // repeat for as long as the disk refused.
    m_buffer.clear();
    if (!written) {
        const QString detail = QStringLiteral("%1: %2").arg(m_path, QString::fromUtf8(sf_strerror(m_file)));
        audioFileLog().error("Could not write %s", qPrintable(detail));
        const bool full = cause == ENOSPC || cause == EDQUOT;
        return Error(RecordingError{full ? RecordingError::Case::diskFull : RecordingError::Case::filesNotWritable,
                                    detail});
    }
    return {};
}

// Does nothing on a second call, so the destructor may follow an explicit close. A failure of the
// last flush is logged but not returned.
void AudioFile::close() {
    if (!m_file)
        return;
    if (!m_buffer.empty())
        flush();
    sf_close(m_file);
    m_file = nullptr;
}
