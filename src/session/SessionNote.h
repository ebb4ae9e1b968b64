#pragma once

#include "platform/ObservableObject.h"
#include "platform/Published.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

class MeetingNoteWriter;

// Which note the meeting session writes to: the session's own note, whose row
// is made when a meeting starts, or the saved note a resumed meeting goes on
// in; a session without one gets a new note at the save. Tells every row it
// makes (`created`), and the store's refusal to make the starting one (`warn`).
//
// Main thread only; the store's answers come back on it, and a write in
// progress ends silently with the writer.
class SessionNote : public ObservableObject {
public:
    SessionNote(MeetingNoteWriter& writer, std::function<void(const QUuid&)> created,
                std::function<void(const QString&)> warn);

    Published<bool> hasCreatedNoteForCurrentSession{*this, false};
    Published<std::optional<QUuid>> resumedNoteId{*this};
    Published<std::optional<QUuid>> currentSessionNoteId{*this};
    Published<std::optional<QUuid>> activeMeetingNoteId{*this};

    // Hands `ready` the session's note at once, a new one when there is none:
    // its row is queued, and hasCreatedNoteForCurrentSession follows once the
    // row is in. A refused row is warned of; the checkpoints or the save write
    // the note again.
    void ensure(std::function<void(const QUuid&)> ready);
    // Whether the session's note has its row in the file or on its way there.
    bool hasStartingRow() const;
    // The starting row of `id` is not wanted (its meeting never recorded):
    // `remove` runs once the row is in, at once when it already is, and never
    // when the store refused it, so there is no row to remove.
    void discardStartingRow(const QUuid& id, std::function<void()> remove);
    // Writes the meeting into the resumed note when `resuming` (and there is
    // one), else the session's note, else a new one. `done(false)` when the
    // write failed, or when a new note holds no transcript, AI notes or typed notes.
    void save(bool resuming, std::function<void(bool)> done);
    // After a save: no note is resumed or active any more.
    void closeMeeting();

private:
    void startingRowAnswered(const QUuid& id, bool inserted);

    MeetingNoteWriter& m_writer;
    std::function<void(const QUuid&)> m_created;
    std::function<void(const QString&)> m_warn;
    // Starting rows queued and not answered yet; of those, the ones discarded
    // meanwhile, with what removes them once they are in.
    QSet<QUuid> m_queuedRows;
    QHash<QUuid, std::function<void()>> m_removeWhenIn;
};
