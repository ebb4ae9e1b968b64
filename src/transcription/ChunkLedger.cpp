/*
 * Records which chunks of a recording were handed over and which were answered, so that progress
 * can be read back from the recording's folder. Changes go to m_folders on the calling thread;
 * write() then takes a snapshot and leaves the file work to a serial queue. An empty marker file
 * beside the JSON tells that every chunk was answered, without parsing it. read() and isComplete()
 * look at the disk directly and do not wait for queued writes; adopt() brings what was read into
 * memory.
 */
#include "ChunkLedger.h"

#include "audio/RecordingChunkFiles.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace {

QJsonObject toJson(const ChunkLedger::Entry& entry) {
    return {{"file", entry.file},
            {"chunkIndex", entry.chunkIndex},
            {"startTime", entry.startTime.toMSecsSinceEpoch()},
            {"endTime", entry.endTime.toMSecsSinceEpoch()},
            {"isPartial", entry.isPartial},
            {"answered", entry.answered}};
}

// One missing or mistyped field rejects the entry, as an absent key is neither a double nor a
// bool. Times are milliseconds in a double, which holds present-day values exactly.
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

// An empty file at `path`; nothing when it cannot be made, and the ledger is read as before.
void mark(const QString& path) {
    QFile file(path);
    (void)file.open(QIODevice::WriteOnly);
}

// True for an empty list as well, so write() must not run without entries: it would mark a
// recording complete that has no chunks. Its callers see to that.
bool everyChunkAnswered(const QList<ChunkLedger::Entry>& entries) {
    return std::all_of(entries.begin(), entries.end(), [](const auto& entry) { return entry.answered; });
}

} // namespace

// These names are how saved progress is found again; renaming one leaves the files already on disk
// unnoticed.
const QString ChunkLedger::fileName = QStringLiteral("transcription_progress.json");
const QString ChunkLedger::completeMarkerName = QStringLiteral("transcription_complete");

// An entry keeps only the file's number, and the paths are built from the folder given here.
AudioChunk ChunkLedger::Entry::chunk(const QString& folder) const {
    const RecordingChunkFiles files(folder);
    return {files.systemAudio(file),
            files.micAudio(file),
            startTime,
            endTime,
            isPartial,
            false};
}

ChunkLedger::ChunkLedger() : m_queue(std::make_unique<SerialQueue>("com.brindlequorum.chunkLedgerQueue")) {}

// Defined here because the unique_ptr needs the full SerialQueue type to delete it.
ChunkLedger::~ChunkLedger() = default;

// All or nothing: a missing file, broken JSON or a single bad entry gives no ledger, so a caller
// does not take a partial list for the whole recording.
std::optional<ChunkLedger::Folder> ChunkLedger::read(const QString& folder) {
    QFile file(QDir(folder).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonValue chunks = document.value("chunks");
    if (!chunks.isArray())
        return std::nullopt;
    Folder read;
    for (const auto& element : chunks.toArray()) {
        const auto entry = fromJson(element.toObject());
        if (!entry)
            return std::nullopt;
        read.entries.append(*entry);
    }
    // Absent from an earlier build's ledger; one that is not a note's id names none.
    read.note = QUuid::fromString(document.value("note").toString());
    return read;
}

bool ChunkLedger::isComplete(const QString& folder) {
    return QFileInfo::exists(QDir(folder).filePath(completeMarkerName));
}

void ChunkLedger::belongsTo(const QString& recording, const QUuid& id) {
    if (recording.isEmpty())
        return;
    Folder& folder = m_folders[recording];
    folder.note = id;
    // With no chunks yet the note is only remembered; the first handed() writes it along.
    if (!folder.entries.isEmpty())
        write(recording);
}

void ChunkLedger::handed(const QString& recording, const AudioChunk& chunk, qint64 index) {
    const auto file = RecordingChunkFiles::systemAudioIndex(chunk.systemAudioURL.fileName());
    // A chunk of no recording folder has nowhere to be kept.
    if (!file || recording.isEmpty())
        return;
    auto& entries = m_folders[recording].entries;
    // Handing over an index again replaces its entry and puts it last, unanswered. If chunk 3 was
    // answered and comes again, the recording is no longer complete and write() removes the
    // marker.
    entries.removeIf([index](const Entry& entry) { return entry.chunkIndex == index; });
    entries.append({*file, index, chunk.startTime, chunk.endTime, chunk.isPartial, false});
    write(recording);
}

// Only a first positive answer changes anything. A chunk settled without an answer stays as it is
// and causes no write, so on disk it still counts as to do.
void ChunkLedger::settled(const QString& recording, qint64 index, bool answered) {
    auto found = m_folders.find(recording);
    if (found == m_folders.end())
        return;
    for (Entry& entry : found->entries) {
        // A chunk answered once stays answered: its words are in its meeting.
        if (entry.chunkIndex == index && !entry.answered && answered) {
            entry.answered = true;
            write(recording);
        }
    }
}

// What is already in memory wins over `folder`, which was read from disk and may be older. The
// reference points into m_folders, and nothing is written.
const ChunkLedger::Folder& ChunkLedger::adopt(const QString& recording, const Folder& folder) {
    auto kept = m_folders.find(recording);
    if (kept == m_folders.end())
        kept = m_folders.insert(recording, folder);
    return *kept;
}

std::optional<ChunkLedger::Entry> ChunkLedger::entry(const QString& recording, qint64 index) const {
    const auto kept = m_folders.constFind(recording);
    if (kept == m_folders.cend())
        return std::nullopt;
    for (const Entry& entry : kept->entries)
        if (entry.chunkIndex == index)
            return entry;
    return std::nullopt;
}

void ChunkLedger::markComplete(const QStringList& folders) {
    // Folders held in memory are skipped, since write() sets or removes their marker from the
    // state of their entries.
    for (const QString& folder : folders)
        if (!m_folders.contains(folder))
            m_queue->async([marker = QDir(folder).filePath(completeMarkerName)] { mark(marker); });
}

void ChunkLedger::write(const QString& recording) {
    const Folder& folder = m_folders[recording];
    QJsonArray chunks;
    for (const Entry& entry : folder.entries)
        chunks.append(toJson(entry));
    QJsonObject document{{"chunks", chunks}};
    if (!folder.note.isNull())
        document.insert("note", folder.note.toString(QUuid::WithoutBraces));
    const QByteArray bytes = QJsonDocument(document).toJson();
    const bool complete = everyChunkAnswered(folder.entries);
    // The job gets copies, so later changes to m_folders cannot reach it. Jobs run in the order
    // they were queued, which leaves the newest snapshot on disk.
    m_queue->async([dir = QDir(recording), bytes, complete] {
        const QString marker = dir.filePath(completeMarkerName);
        // Gone before a chunk still to do is recorded, so no crash leaves a marker over it.
        if (!complete)
            QFile::remove(marker);
        // Whole or not at all: a crash mid-write leaves the previous state.
        QSaveFile file(dir.filePath(fileName));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return;
        // Set only after the commit, so the marker never vouches for a ledger that failed to save.
        if (complete)
            mark(marker);
    });
}
