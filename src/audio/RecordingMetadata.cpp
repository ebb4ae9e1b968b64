/*
 * Builds the JSON description of a finished recording and saves it in the recording's folder. The
 * audio source is resolved separately into a string map, which write() passes to json(), so the
 * slow browser lookup stays apart from the formatting. Chunk names come from RecordingChunkFiles,
 * the same source the recorder uses, so the listed names match the files.
 */
#include "RecordingMetadata.h"

#include "DefaultBrowserFinder.h"
#include "RecordingChunkFiles.h"

#include "platform/Log.h"

#include <QSaveFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QMap<QString, QString> RecordingMetadata::describeAudioSource(const std::optional<AudioSource>& selected,
                                                              const DefaultBrowserFinder& browserFinder) {
    // Without a selection only the name depends on the lookup; type and id stay "default_browser"
    // even when a browser process is found, and a failed lookup falls back to a fixed name.
    if (!selected) {
        auto browser = browserFinder.findDefaultBrowserAudioProcess();
        const QString name = browser ? browser.value().name : QStringLiteral("Default Browser");
        return {{QStringLiteral("type"), QStringLiteral("default_browser")},
                {QStringLiteral("id"), QStringLiteral("default_browser")},
                {QStringLiteral("name"), name},
                {QStringLiteral("bundleID"), QStringLiteral("N/A")}};
    }
    return {{QStringLiteral("type"), QStringLiteral("process")},
            {QStringLiteral("id"), selected->id},
            {QStringLiteral("name"), selected->name},
            {QStringLiteral("bundleID"), selected->bundleIdentifier.value_or(QStringLiteral("N/A"))}};
}

QByteArray RecordingMetadata::json(const QMap<QString, QString>& audioSource) const {
    QJsonArray chunks;
    // The bound is inclusive: lastChunkIndex 2 lists chunks 0, 1 and 2, and totalChunks below
    // becomes 3. The entries are derived from the index alone; the disk is not consulted.
    for (qint64 i = 0; i <= lastChunkIndex; ++i)
        chunks.append(QJsonObject{{QStringLiteral("index"), i},
                                  {QStringLiteral("systemAudio"), RecordingChunkFiles::systemAudioName(i)},
                                  {QStringLiteral("micAudio"), RecordingChunkFiles::micAudioName(i)}});
    QJsonObject source;
    for (auto it = audioSource.begin(); it != audioSource.end(); ++it)
        source.insert(it.key(), it.value());
    const QJsonObject metadata{
        {QStringLiteral("sessionTimestamp"), sessionTimestamp},
        {QStringLiteral("totalChunks"), lastChunkIndex + 1},
        {QStringLiteral("recordingPath"), folder},
        {QStringLiteral("isDirectory"), true},
        {QStringLiteral("recordingDate"), double(recordedAtMs) / 1000.0},
        {QStringLiteral("chunkDurationSeconds"), chunkDurationSeconds},
        {QStringLiteral("chunks"), chunks},
        {QStringLiteral("audioSource"), source},
    };
    return QJsonDocument(metadata).toJson(QJsonDocument::Indented);
}

bool RecordingMetadata::write(const QMap<QString, QString>& audioSource) const {
    // Written beside the temporary file and renamed over, so a crash or a full
    // disk never leaves a cut-off description of the recording.
    QSaveFile file(RecordingChunkFiles(folder).filePath(QStringLiteral("recording_metadata.json")));
    // The order matters: commit() runs only after a successful write, and without it the target
    // file keeps its former content.
    if (!file.open(QIODevice::WriteOnly) || file.write(json(audioSource)) < 0 || !file.commit()) {
        static const Log logger(QStringLiteral("RecordingService"));
        logger.error("Could not write the recording metadata");
        return false;
    }
    return true;
}
