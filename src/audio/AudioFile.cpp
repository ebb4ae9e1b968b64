#include "AudioFile.h"

#include <QFile>

#include <sndfile.h>

Result<std::unique_ptr<AudioFile>> AudioFile::openForWriting(const QString& path, double sampleRate) {
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return Error{
            QStringLiteral("AudioFile"), sf_error(nullptr),
            QStringLiteral("Could not create %1: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr)))};
    return std::unique_ptr<AudioFile>(new AudioFile(path, file));
}

AudioFile::~AudioFile() {
    close();
}

Result<void> AudioFile::write(const float* samples, size_t frames) {
    if (!m_file)
        return Error{QStringLiteral("AudioFile"), 0, QStringLiteral("%1 is closed").arg(m_path)};
    if (sf_writef_float(m_file, samples, sf_count_t(frames)) != sf_count_t(frames))
        return Error{
            QStringLiteral("AudioFile"), sf_error(m_file),
            QStringLiteral("Could not write %1: %2").arg(m_path, QString::fromUtf8(sf_strerror(m_file)))};
    return {};
}

void AudioFile::close() {
    if (m_file)
        sf_close(m_file);
    m_file = nullptr;
}
