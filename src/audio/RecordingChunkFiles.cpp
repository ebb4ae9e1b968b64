#include "RecordingChunkFiles.h"

#include <QDir>

RecordingChunkFiles::RecordingChunkFiles(QString folder) : m_folder(std::move(folder)) {}

QString RecordingChunkFiles::filePath(const QString& name) const {
    return QDir(m_folder).filePath(name);
}

QString RecordingChunkFiles::systemAudioName(qint64 index) {
    return QStringLiteral("system_audio_%1.wav").arg(index);
}

QString RecordingChunkFiles::micAudioName(qint64 index) {
    return QStringLiteral("mic_audio_%1.wav").arg(index);
}

QUrl RecordingChunkFiles::systemAudio(qint64 index) const {
    return QUrl::fromLocalFile(filePath(systemAudioName(index)));
}

QUrl RecordingChunkFiles::micAudio(qint64 index) const {
    return QUrl::fromLocalFile(filePath(micAudioName(index)));
}

QUrl RecordingChunkFiles::eagerSystemAudio(const QString& temporaryFolder, qint64 index, qint64 msSinceEpoch) {
    return QUrl::fromLocalFile(
        QDir(temporaryFolder).filePath(QStringLiteral("eager_system_%1_%2.wav").arg(index).arg(msSinceEpoch)));
}

QUrl RecordingChunkFiles::eagerMicPlaceholder(const QString& temporaryFolder) {
    return QUrl::fromLocalFile(QDir(temporaryFolder).filePath(QStringLiteral("eager_mic_placeholder.wav")));
}
