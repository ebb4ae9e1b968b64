/*
 * Rebuilds a recording's result from its folder on disk. A missing folder, or a metadata file that
 * cannot be opened or parsed, gives no result, while missing or mistyped values inside valid JSON
 * only fall back to defaults.
 */
#include "RecordingResult.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

QList<QUrl> RecordingResult::audioFiles() const {
    QList<QUrl> audio;
    // The suffix is what follows the last dot, compared with case: "a.mic.wav" is taken, "a.WAV"
    // is not.
    for (const auto& file : files)
        if (QFileInfo(file.toLocalFile()).suffix() == QStringLiteral("wav"))
            audio.append(file);
    return audio;
}

std::optional<RecordingResult> RecordingResult::load(const QUrl& folderURL) {
    const QString path = folderURL.toLocalFile();
    if (!QFileInfo(path).isDir())
        return std::nullopt;
    QFile file(QDir(path).filePath(QStringLiteral("recording_metadata.json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::nullopt;
    RecordingResult result{folderURL, {}, {}, 0};
    for (const auto& entry :
         QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted))
        result.files.append(QUrl::fromLocalFile(entry.absoluteFilePath()));
    // If the root is not an object this is empty, leaving an empty timestamp and 0 chunks.
    const QJsonObject metadata = document.object();
    const QJsonValue timestamp = metadata.value(QStringLiteral("sessionTimestamp"));
    result.timestamp = timestamp.isString() ? timestamp.toString() : QString();
    const QJsonValue totalChunks = metadata.value(QStringLiteral("totalChunks"));
    const double total = totalChunks.toDouble(-1);
    // Only whole numbers pass: 12 stays 12, but 2.5 is cut to 2, differs, and gives 0.
    result.totalChunks = totalChunks.isDouble() && total == double(qint64(total)) ? qint64(total) : 0;
    return result;
}
