#include "TranscriptRecovery.h"

#include "LateTranscriptWriter.h"

#include "platform/MainThread.h"
#include "platform/ThreadPool.h"
#include "store/DatabaseManager.h"
#include "store/Note.h"
#include "transcription/RecordingManager.h"

#include <QDir>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <mutex>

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
    // A listed note carries no recording folder: each note is read until every folder has its own.
    struct Search {
        std::mutex mutex;
        QHash<QString, QUuid> notes; // guarded by mutex
        int left = 0;                // guarded by mutex
    };
    const auto search = std::make_shared<Search>();
    const auto done = [this, context = QPointer<QObject>(&m_context), folders, search] {
        MainThread::post([this, context, folders, search] {
            if (context)
                owned(folders, search->notes);
        });
    };
    DatabaseManager& database = m_database;
    m_database.queueListing([&database, folders, search, done](Result<QList<Note>> listed) {
        if (!listed || listed.value().isEmpty())
            return done();
        search->left = int(listed.value().size());
        for (const Note& note : listed.value()) {
            database.queueGetNote(note.id, [folders, search, done](Result<std::optional<Note>> read) {
                std::unique_lock lock(search->mutex);
                if (read && read.value() && folders.contains(read.value()->recordingPath))
                    search->notes.insert(read.value()->recordingPath, read.value()->id);
                if (--search->left == 0) {
                    lock.unlock();
                    done();
                }
            });
        }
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
