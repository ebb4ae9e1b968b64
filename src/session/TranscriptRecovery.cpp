#include "TranscriptRecovery.h"

#include "LateTranscriptWriter.h"

#include "platform/MainThread.h"
#include "platform/ThreadPool.h"
#include "store/DatabaseManager.h"
#include "transcription/RecordingManager.h"

#include <QDir>
#include <QPointer>

#include <algorithm>

TranscriptRecovery::TranscriptRecovery(RecordingManager& manager, DatabaseManager& database,
                                       LateTranscriptWriter& writer,
                                       std::function<void(const QSet<QUuid>&)> completing)
    : m_manager(manager), m_database(database), m_writer(writer), m_completing(std::move(completing)) {}

QHash<QString, QList<ChunkLedger::Entry>> TranscriptRecovery::unanswered(const QString& recordingsFolder) {
    QHash<QString, QList<ChunkLedger::Entry>> folders;
    const QDir root(recordingsFolder);
    for (const QString& name : root.entryList({QStringLiteral("Recording_*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = root.filePath(name);
        const auto entries = ChunkLedger::read(folder);
        if (!entries)
            continue;
        if (std::any_of(entries->begin(), entries->end(), [](const auto& entry) { return !entry.answered; }))
            folders.insert(folder, *entries);
    }
    return folders;
}

void TranscriptRecovery::start(const QString& recordingsFolder) {
    ThreadPool::runUtility([this, context = QPointer<QObject>(&m_context), recordingsFolder] {
        auto folders = unanswered(recordingsFolder);
        if (folders.isEmpty())
            return;
        MainThread::post([this, context, folders = std::move(folders)] {
            if (context)
                found(folders);
        });
    });
}

void TranscriptRecovery::found(const QHash<QString, QList<ChunkLedger::Entry>>& folders) {
    m_database.queueNotesRecordedIn(
        folders.keys(), [this, context = QPointer<QObject>(&m_context), folders](Result<QHash<QString, QUuid>> notes) {
            // A store that cannot say leaves the chunks for a later start.
            if (!notes)
                return;
            MainThread::post([this, context, folders, notes = std::move(notes).value()] {
                if (context)
                    owned(folders, notes);
            });
        });
}

void TranscriptRecovery::owned(const QHash<QString, QList<ChunkLedger::Entry>>& folders,
                               const QHash<QString, QUuid>& notes) {
    for (auto folder = folders.cbegin(); folder != folders.cend(); ++folder) {
        // Words of a meeting since deleted go nowhere.
        const auto note = notes.find(folder.key());
        if (note == notes.end())
            continue;
        const QUuid id = note.value();
        m_writer.follow(id, {folder.key()});
        ++m_recordingsLeft[id];
        m_manager.recover(folder.key(), folder.value(), [this, context = QPointer<QObject>(&m_context), id] {
            if (context)
                completed(id);
        });
    }
    if (!m_recordingsLeft.isEmpty())
        m_completing(QSet<QUuid>(m_recordingsLeft.keyBegin(), m_recordingsLeft.keyEnd()));
}

void TranscriptRecovery::completed(const QUuid& id) {
    if (--m_recordingsLeft[id] > 0)
        return;
    m_recordingsLeft.remove(id);
    m_writer.stop(id);
    m_completing(QSet<QUuid>(m_recordingsLeft.keyBegin(), m_recordingsLeft.keyEnd()));
}
