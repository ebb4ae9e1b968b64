#pragma once

#include "platform/Error.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class DatabaseManager;
class DatabaseNotifier;
struct Note;

// Writes a meeting session into its note: the row made at the start, the
// checkpoint while it records and the final save. The final save checks the
// store first, keeps what the session does not own (the chat's conversation,
// a recording folder it does not know) and writes the note again when its row
// has gone. Failures are told in words naming the cause the user can mend.
//
// A starting row the store refused is missing from the file while the meeting
// records: the checkpoint inserts the whole row under the session's id until
// one such insert is in, and updates it from then on, so a crash before the
// final save still leaves the meeting in the file. A row deleted after it was
// made is left to the final save.
//
// Main thread only. Every write is queued on the store's queue and never
// waited for, so a slow or locked file never holds the window; writes run in
// the order they were asked for, so a checkpoint or a final save always lands
// after the row it updates was inserted. A write in progress ends silently
// with this object.
class MeetingNoteWriter {
public:
    struct Services {
        DatabaseNotifier& notifier;
        DatabaseManager& databaseManager;
    };
    // What the session holds of its meeting when a write is made.
    struct Contents {
        QString title; // as the user left it, maybe empty
        QString rawTranscript;
        QString structuredTranscript;
        QString formattedNotes;
        QString userNotes;
        double totalMeetingTime = 0;
        // The folder the recording reported when it finished, if any.
        std::optional<QString> recordingFolder;
    };
    enum class Saved { failed, updated, writtenAgain };

    MeetingNoteWriter(Services services, std::function<Contents()> contents);

    // Inserts the row of a meeting that starts; `inserted(false)` when the
    // store refused it, and the checkpoints of `id` insert it from then on.
    void insertStarting(const QUuid& id, std::function<void(bool)> inserted);
    // Inserts the session's row under a new id, for a session without one;
    // `created` learns the id, or none when the store refused it.
    void create(std::function<void(std::optional<QUuid>)> created);
    // Updates the columns the session owns while it records (title, texts,
    // `recordedSeconds`, update time, and `liveFolder` or the reported folder
    // when there is one); the others keep what the row holds when the write's
    // turn comes. The starting row the store refused is inserted whole instead.
    // `written(stored)` follows, also after a failure.
    void checkpoint(const QUuid& id, const QString& liveFolder, double recordedSeconds,
                    std::function<void(bool stored)> written);
    // The final save of the note `id`; `writtenAgain` also when a checkpoint
    // inserted the refused starting row.
    void save(const QUuid& id, std::function<void(Saved)> done);

    // Why the new meeting can't be saved and what to do, when the store
    // refuses writes for a cause the user can mend.
    std::optional<QString> refusalWarning() const;
    // Why the final save failed, for the user.
    QString saveFailureText() const;
    // How far into the meeting `id` its last stored checkpoint since the
    // meeting's last save (or start) had come; none when no checkpoint of it
    // was stored since.
    std::optional<double> storedSeconds(const QUuid& id) const;
    // What the session holds now.
    Contents contents() const { return m_contents(); }

private:
    // Queues the insert of `note`; `inserted` learns whether the store took it.
    void insert(const Note& note, bool reload, std::function<void(bool)> inserted);
    void update(const QUuid& id, std::function<void(Saved)> done);
    // The session as a note under `id`, titled untitledMeetingTitle when it has no title.
    Note titledNote(const QUuid& id, const QString& recordingPath) const;
    // The session as a new row: its folder is the reported one or a placeholder.
    Note freshNote(const QUuid& id) const;
    // Keeps what the store said of a failed update, which this writer's
    // caller tells (the store does not publish it); a written one clears it.
    void keepFailure(const Result<void>& written);
    // Learns the outcome of a write that inserted the row `id`.
    void rowInserted(const QUuid& id, bool inserted);
    // Whether the row `id` was written by this writer since its starting insert
    // was refused, told once: a save that found it reports it written again.
    bool takeRestored(const QUuid& id);

    Services m_services;
    std::function<Contents()> m_contents;
    // The starting row the store refused, not yet in the file; while an insert
    // of it is queued, later checkpoints update what that insert writes.
    struct MissingRow {
        QUuid id;
        bool insertQueued = false;
    };
    std::optional<MissingRow> m_missingRow;
    // The refused starting row a checkpoint has written since.
    std::optional<QUuid> m_restoredRow;
    // The last checkpoint the store took, until the meeting's next save.
    struct StoredCheckpoint {
        QUuid id;
        double seconds = 0;
    };
    std::optional<StoredCheckpoint> m_storedCheckpoint;
    // The store's answer to the last failed update, until one is written.
    std::optional<Error> m_failure;
    QObject m_context;
};
