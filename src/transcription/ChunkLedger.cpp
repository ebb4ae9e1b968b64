#include "ChunkLedger.h"

#include "platform/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

QJsonObject toJson(const ChunkLedger::Entry& entry) {
    return {{"file", entry.file},
            {"chunkIndex", entry.chunkIndex},
            {"startTime", entry.startTime.toMSecsSinceEpoch()},
            {"endTime", entry.endTime.toMSecsSinceEpoch()},
            {"isPartial", entry.isPartial},
            {"answered", entry.answered}};
}

std::optional<ChunkLedger::Entry> fromJson(const QJsonObject& object) {
    for (const char* key : {"file", "chunkIndex", "startTime", "endTime"})
        if (!object.value(QLatin1String(key)).isDouble())
            return std::nullopt;
    if (!object.value("isPartial").isBool() || !object.value("answered").isBool())
        return std::nullopt;
    const auto time = [&](const char* key) {
        return QDateTime::fromMSecsSinceEpoch(qint64(object.value(QLatin1String(key)).toDouble()), Qt::UTC);
    };
    return ChunkLedger::Entry{qint64(object.value("file").toDouble()), qint64(object.value("chunkIndex").toDouble()),
                              time("startTime"), time("endTime"), object.value("isPartial").toBool(),
                              object.value("answered").toBool()};
}

// The number in "system_audio_<i>.wav".
std::optional<qint64> fileNumber(const QUrl& systemAudioURL) {
    static const QRegularExpression name(QStringLiteral("^system_audio_(\\d+)\\.wav$"));
    const auto match = name.match(systemAudioURL.fileName());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

} // namespace

const QString ChunkLedger::fileName = QStringLiteral("transcription_progress.json");

AudioChunk ChunkLedger::Entry::chunk(const QString& folder) const {
    const QDir dir(folder);
    return {QUrl::fromLocalFile(dir.filePath(QStringLiteral("system_audio_%1.wav").arg(file))),
            QUrl::fromLocalFile(dir.filePath(QStringLiteral("mic_audio_%1.wav").arg(file))),
            startTime,
            endTime,
            isPartial,
            false};
}

ChunkLedger::ChunkLedger() : m_queue(std::make_unique<SerialQueue>("com.brindlequorum.chunkLedgerQueue")) {}

ChunkLedger::~ChunkLedger() = default;

std::optional<QList<ChunkLedger::Entry>> ChunkLedger::read(const QString& folder) {
    QFile file(QDir(folder).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonValue chunks = document.object().value("chunks");
    if (!chunks.isArray())
        return std::nullopt;
    QList<Entry> entries;
    for (const auto& element : chunks.toArray()) {
        const auto entry = fromJson(element.toObject());
        if (!entry)
            return std::nullopt;
        entries.append(*entry);
    }
    return entries;
}

void ChunkLedger::handed(const QString& recording, const AudioChunk& chunk, qint64 index) {
    const auto file = fileNumber(chunk.systemAudioURL);
    // A chunk of no recording folder has nowhere to be kept.
    if (!file || recording.isEmpty())
        return;
    auto& entries = m_entries[recording];
    entries.removeIf([index](const Entry& entry) { return entry.chunkIndex == index; });
    entries.append({*file, index, chunk.startTime, chunk.endTime, chunk.isPartial, false});
    write(recording);
}

void ChunkLedger::settled(const QString& recording, qint64 index, bool answered) {
    auto found = m_entries.find(recording);
    if (found == m_entries.end())
        return;
    for (Entry& entry : *found) {
        // A chunk answered once stays answered: its words are in its meeting.
        if (entry.chunkIndex == index && !entry.answered && answered) {
            entry.answered = true;
            write(recording);
        }
    }
}

void ChunkLedger::adopt(const QString& recording, const QList<Entry>& entries) {
    m_entries.insert(recording, entries);
}

void ChunkLedger::write(const QString& recording) {
    QJsonArray chunks;
    for (const Entry& entry : m_entries.value(recording))
        chunks.append(toJson(entry));
    const QByteArray bytes = QJsonDocument(QJsonObject{{"chunks", chunks}}).toJson();
    m_queue->async([path = QDir(recording).filePath(fileName), bytes] {
        // Whole or not at all: a crash mid-write leaves the previous state.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            file.commit();
    });
}
