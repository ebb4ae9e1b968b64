#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The names of a recording's files: chunk i is "system_audio_<i>.wav" and
// "mic_audio_<i>.wav" in the recording folder; a snapshot of the running
// chunk's system audio is "eager_system_<i>_<ms since the epoch>.wav" in the
// temporary folder, beside "eager_mic_placeholder.wav".
class RecordingChunkFiles {
public:
    explicit RecordingChunkFiles(QString folder);

    const QString& folder() const { return m_folder; }
    QString filePath(const QString& name) const;

    static QString systemAudioName(qint64 index);
    static QString micAudioName(qint64 index);
    // The index in a name systemAudioName gives; none for any other name.
    static std::optional<qint64> systemAudioIndex(const QString& name);
    QUrl systemAudio(qint64 index) const;
    QUrl micAudio(qint64 index) const;

    static QUrl eagerSystemAudio(const QString& temporaryFolder, qint64 index, qint64 msSinceEpoch);
    static QUrl eagerMicPlaceholder(const QString& temporaryFolder);

private:
    QString m_folder;
};
