/*
 * Maps a chunk index to its file names and local-file URLs and, for system audio, maps such a name
 * back to its index. The name functions are static and know no folder; the URL methods join their
 * result to the folder given at construction, and the eager ones to a temporary folder passed in.
 * Nothing here touches the disk.
 */
#include "RecordingChunkFiles.h"

#include <QDir>

#include <algorithm>

namespace {

const QString chunkSystemAudioPrefix = QStringLiteral("system_audio_");
const QString chunkMicAudioPrefix = QStringLiteral("mic_audio_");
const QString chunkFileSuffix = QStringLiteral(".wav");

} // namespace

RecordingChunkFiles::RecordingChunkFiles(QString folder) : m_folder(std::move(folder)) {}

QString RecordingChunkFiles::filePath(const QString& name) const {
    return QDir(m_folder).filePath(name);
}

QString RecordingChunkFiles::systemAudioName(qint64 index) {
    return chunkSystemAudioPrefix + QString::number(index) + chunkFileSuffix;
}

QString RecordingChunkFiles::micAudioName(qint64 index) {
    return chunkMicAudioPrefix + QString::number(index) + chunkFileSuffix;
}

std::optional<qint64> RecordingChunkFiles::systemAudioIndex(const QString& name) {
    // The prefix ends where the suffix cannot begin, so a name with both holds them apart.
    if (!name.startsWith(chunkSystemAudioPrefix) || !name.endsWith(chunkFileSuffix))
        return std::nullopt;
    // For "system_audio_12.wav", dropping 13 characters in front and 4 at the end leaves "12".
    const auto digits = QStringView(name).sliced(chunkSystemAudioPrefix.size()).chopped(chunkFileSuffix.size());
    // Digits are checked first because toLongLong would also accept a sign. An empty middle passes
    // this check but fails the conversion, as does a number too large for qint64.
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 index = digits.toLongLong(&ok);
    return ok ? std::optional(index) : std::nullopt;
}

QUrl RecordingChunkFiles::systemAudio(qint64 index) const {
    return QUrl::fromLocalFile(filePath(systemAudioName(index)));
}

QUrl RecordingChunkFiles::micAudio(qint64 index) const {
    return QUrl::fromLocalFile(filePath(micAudioName(index)));
}

// The time keeps several snapshots of one chunk apart.
QUrl RecordingChunkFiles::eagerSystemAudio(const QString& temporaryFolder, qint64 index, qint64 msSinceEpoch) {
    return QUrl::fromLocalFile(
        QDir(temporaryFolder).filePath(QStringLiteral("eager_system_%1_%2.wav").arg(index).arg(msSinceEpoch)));
}

QUrl RecordingChunkFiles::eagerMicPlaceholder(const QString& temporaryFolder) {
    return QUrl::fromLocalFile(QDir(temporaryFolder).filePath(QStringLiteral("eager_mic_placeholder.wav")));
}
