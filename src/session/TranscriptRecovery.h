#pragma once

#include "transcription/ChunkLedger.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

class DatabaseManager;
class LateTranscriptWriter;
class RecordingManager;

// At start, completes the meetings whose chunks an earlier run handed to
// transcription and never saw answered: the program quit before them, was
// ended by a logout, or crashed. Their recording folders' ledgers tell which
// chunks (ChunkLedger); each is transcribed again, off the main thread, and
// its words are added to the note recorded into that folder, or else to the
// note the ledger names (an older folder of a resumed meeting), once and in
// time order (LateTranscriptWriter). A chunk whose words the note already
// holds is not added again. While this runs the notes are told as being
// completed. A folder whose meeting was deleted is marked done as it is
// (ChunkLedger's marker), so later starts no longer read it; its sound stays.
//
// Main thread only; the folders are searched and the notes found off it.
// Work still running when this object goes is dropped.
class TranscriptRecovery {
public:
    // `isBusy` tells a meeting being recorded or finished: its final save
    // writes its whole transcript, so words added to its note before would be
    // lost; it is passed by.
    TranscriptRecovery(RecordingManager& manager, DatabaseManager& database, LateTranscriptWriter& writer,
                       std::function<void(const QSet<QUuid>&)> completing,
                       std::function<bool(const QUuid&)> isBusy);

    // Looks in `recordingsFolder` for recordings to complete. Again once a
    // local model has become ready: the folders still being completed are
    // passed by, and so are those of a note `isBusy` names.
    void start(const QString& recordingsFolder);

    // What a search of the recordings found.
    struct Search {
        // The folders with chunks not answered, and their ledgers.
        QHash<QString, ChunkLedger::Folder> unanswered;
        // Folders whose every chunk is answered but which lack the marker
        // that says so (ledgers of an earlier build).
        QStringList unmarked;
    };
    // Searches the folders under `recordingsFolder`; a folder marked complete
    // costs one look at its marker. Any thread.
    static Search search(const QString& recordingsFolder);

private:
    using Folders = QHash<QString, ChunkLedger::Folder>;
    void found(const Folders& folders);
    // Adds to `notes` the folders no note records, by the notes their ledgers
    // name (`named`) that the store still holds, asked for all at once.
    void claim(const Folders& folders, QHash<QString, QUuid> notes, const QList<QUuid>& named);
    // Completes each folder into its note in `notes`. With `allClaimed` (the
    // store told of every note), a folder without one belongs to a meeting
    // since deleted and is marked done.
    void owned(const Folders& folders, const QHash<QString, QUuid>& notes, bool allClaimed);
    void completed(const QUuid& id);

    RecordingManager& m_manager;
    DatabaseManager& m_database;
    LateTranscriptWriter& m_writer;
    std::function<void(const QSet<QUuid>&)> m_notesCompleting;
    QHash<QUuid, int> m_recordingsLeft;
    // The folders being completed now.
    QSet<QString> m_completing;
    std::function<bool(const QUuid&)> m_isBusy;
    QObject m_context;
};
