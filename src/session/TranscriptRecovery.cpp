/*
 * Finds recording folders with unanswered chunks and has each one transcribed into the note it
 * belongs to. Control runs from start() through found() and claim() to owned(): the search runs on
 * the thread pool, the store answers through callbacks, and each result is posted to the main
 * thread before members are used. Each posted step first checks a QPointer to m_context and stops
 * if this object is gone. m_completing holds the folders under way and m_recordingsLeft the number
 * of them per note; owned() fills both, and the recovery callbacks empty them again.
 */
#include "TranscriptRecovery.h"

#include "LateTranscriptWriter.h"

#include "audio/RecordingFolder.h"
#include "platform/MainThread.h"
#include "platform/ThreadPool.h"
#include "store/DatabaseManager.h"
#include "transcription/RecordingManager.h"

#include <QDir>
#include <QPointer>

#include <algorithm>

TranscriptRecovery::TranscriptRecovery(RecordingManager& manager, DatabaseManager& database,
                                       LateTranscriptWriter& writer,
                                       std::function<void(const QSet<QUuid>&)> completing,
                                       std::function<bool(const QUuid&)> isBusy)
    : m_manager(manager), m_database(database), m_writer(writer), m_notesCompleting(std::move(completing)),
      m_isBusy(std::move(isBusy)) {}

TranscriptRecovery::Search TranscriptRecovery::search(const QString& recordingsFolder) {
    Search search;
    const QDir root(recordingsFolder);
    for (const QString& name : root.entryList({RecordingFolder::namePrefix + QLatin1Char('*')},
                                              QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = root.filePath(name);
        if (ChunkLedger::isComplete(folder))
            continue;
        const auto ledger = ChunkLedger::read(folder);
        // A folder whose ledger gives nothing is in neither list, so it is neither recovered nor
        // marked done.
        if (!ledger)
            continue;
        // One unanswered entry is enough to put the folder in `unanswered`. any_of is false for an
        // empty range, so a ledger without entries goes to `unmarked`.
        if (std::any_of(ledger->entries.begin(), ledger->entries.end(),
                        [](const auto& entry) { return !entry.answered; }))
            search.unanswered.insert(folder, *ledger);
        else
            search.unmarked.append(folder);
    }
    return search;
}

void TranscriptRecovery::start(const QString& recordingsFolder) {
    // The pool thread runs only the static search. `this` is carried along but not used until the
    // main thread has checked `context`.
    ThreadPool::runUtility([this, context = QPointer<QObject>(&m_context), recordingsFolder] {
        auto searched = search(recordingsFolder);
        if (searched.unanswered.isEmpty() && searched.unmarked.isEmpty())
            return;
        MainThread::post([this, context, searched = std::move(searched)] {
            if (!context)
                return;
            // The next start passes them by.
            m_manager.markTranscribed(searched.unmarked);
            if (!searched.unanswered.isEmpty())
                found(searched.unanswered);
        });
    });
}

void TranscriptRecovery::found(const Folders& folders) {
    m_database.queueNotesRecordedIn(
        folders.keys(), [this, context = QPointer<QObject>(&m_context), folders](Result<QHash<QString, QUuid>> notes) {
            // A store that cannot say leaves the chunks for a later start.
            if (!notes)
                return;
            MainThread::post([this, context, folders, notes = std::move(notes).value()] {
                if (!context)
                    return;
                // Only folders that no note records fall back on the note in their ledger. A set
                // is used because several folders can name the same note.
                QSet<QUuid> named;
                for (auto folder = folders.cbegin(); folder != folders.cend(); ++folder)
                    if (!notes.contains(folder.key()) && !folder->note.isNull())
                        named.insert(folder->note);
                claim(folders, notes, named.values());
            });
        });
}

void TranscriptRecovery::claim(const Folders& folders, QHash<QString, QUuid> notes, const QList<QUuid>& named) {
    // With no names left to ask about, the first answer already covers every folder, hence `true`.
    if (named.isEmpty())
        return owned(folders, notes, true);
    m_database.queueNotesHeld(named, [this, context = QPointer<QObject>(&m_context), folders,
                                      notes](Result<QSet<QUuid>> held) {
        // `mutable` lets the captured copy of `notes` grow. If folder F1 is recorded in note N1,
        // and F2's ledger names N2, which the store still holds, {F1: N1} becomes {F1: N1, F2:
        // N2}.
        MainThread::post([this, context, folders, notes, held = std::move(held)]() mutable {
            if (!context)
                return;
            // A store that cannot say now leaves the folders only a named note could take for a later start.
            if (held)
                for (auto folder = folders.cbegin(); folder != folders.cend(); ++folder)
                    if (held.value().contains(folder->note) && !notes.contains(folder.key()))
                        notes.insert(folder.key(), folder->note);
            owned(folders, notes, held.ok());
        });
    });
}

void TranscriptRecovery::owned(const Folders& folders, const QHash<QString, QUuid>& notes, bool allClaimed) {
    QStringList deleted;
    for (auto folder = folders.cbegin(); folder != folders.cend(); ++folder) {
        // An earlier search found it and is completing it.
        if (m_completing.contains(folder.key()))
            continue;
        const auto note = notes.find(folder.key());
        if (note == notes.end()) {
            if (allClaimed)
                deleted.append(folder.key());
            continue;
        }
        const QUuid id = note.value();
        // A busy note's folder is neither marked done nor entered in m_completing, so a later
        // start() can take it up.
        if (m_isBusy(id))
            continue;
        // The folder, the writer and the count are set up before recover(), so they are in place
        // however soon its callback runs.
        m_completing.insert(folder.key());
        m_writer.follow(id, {folder.key()});
        // A missing entry starts at 0, so a note with two folders reaches 2. The first callback
        // lowers it to 1 and returns early; the second reaches 0 and finishes the note.
        ++m_recordingsLeft[id];
        m_manager.recover(folder.key(), folder.value(),
                          [this, context = QPointer<QObject>(&m_context), id, recording = folder.key()] {
                              if (!context)
                                  return;
                              m_completing.remove(recording);
                              completed(id);
                          });
    }
    // Words of a meeting since deleted go nowhere: its folder is marked done,
    // so later starts pass it by; its sound stays where it is.
    m_manager.markTranscribed(deleted);
    // The set names every note still being completed, those of an earlier start() included. When
    // there are none, nothing is told here.
    if (!m_recordingsLeft.isEmpty())
        m_notesCompleting(QSet<QUuid>(m_recordingsLeft.keyBegin(), m_recordingsLeft.keyEnd()));
}

void TranscriptRecovery::completed(const QUuid& id) {
    if (--m_recordingsLeft[id] > 0)
        return;
    // The entry goes before the report below, which is built from the keys: left at 0, it would
    // still name this note as being completed. After the last note the report is an empty set.
    m_recordingsLeft.remove(id);
    m_writer.stop(id);
    m_notesCompleting(QSet<QUuid>(m_recordingsLeft.keyBegin(), m_recordingsLeft.keyEnd()));
}
