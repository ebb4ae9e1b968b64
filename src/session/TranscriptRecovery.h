#pragma once

#include "transcription/ChunkLedger.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>

class DatabaseManager;
class LateTranscriptWriter;
class RecordingManager;

// At start, completes the meetings whose chunks an earlier run handed to
// transcription and never saw answered: the program quit before them, was
// ended by a logout, or crashed. Their recording folders' ledgers tell which
// chunks (ChunkLedger); each is transcribed again, off the main thread, and
// its words are added to the note recorded into that folder, once and in time
// order (LateTranscriptWriter). A chunk whose words the note already holds is
// not added again. While this runs the notes are told as being completed.
//
// Main thread only; the folders are searched and the notes found off it.
// Work still running when this object goes is dropped.
class TranscriptRecovery {
public:
    TranscriptRecovery(RecordingManager& manager, DatabaseManager& database, LateTranscriptWriter& writer,
                       std::function<void(const QSet<QUuid>&)> completing);

    // Looks in `recordingsFolder` for recordings to complete.
    void start(const QString& recordingsFolder);

    // The folders under `recordingsFolder` with chunks not answered, and those
    // chunks' entries. Any thread.
    static QHash<QString, QList<ChunkLedger::Entry>> unanswered(const QString& recordingsFolder);

private:
    void found(const QHash<QString, QList<ChunkLedger::Entry>>& folders);
    void owned(const QHash<QString, QList<ChunkLedger::Entry>>& folders, const QHash<QString, QUuid>& notes);
    void completed(const QUuid& id);

    RecordingManager& m_manager;
    DatabaseManager& m_database;
    LateTranscriptWriter& m_writer;
    std::function<void(const QSet<QUuid>&)> m_completing;
    QHash<QUuid, int> m_recordingsLeft;
    QObject m_context;
};
