#pragma once

#include "platform/ObservableObject.h"
#include "platform/Published.h"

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

    // Hands `ready` the session's note, its row inserted first when there is
    // none; the note is the session's only from then on. A refused row is
    // warned of; the checkpoints or the save write the note again.
    void ensure(std::function<void(const QUuid&)> ready);
    // Writes the meeting into the resumed note when `resuming` (and there is
    // one), else the session's note, else a new one. `done(false)` when the
    // write failed, or when a new note holds no transcript, AI notes or typed notes.
    void save(bool resuming, std::function<void(bool)> done);
    // After a save: no note is resumed or active any more.
    void closeMeeting();

private:
    MeetingNoteWriter& m_writer;
    std::function<void(const QUuid&)> m_created;
    std::function<void(const QString&)> m_warn;
};
