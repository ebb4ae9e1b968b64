#pragma once

#include "store/Note.h"

#include <optional>

class QUuid;
class RecordingViewModel;

// The note the meeting screen shows for the session's new meeting while its
// row is not in the notes file yet (the store's queue is busy, or it refused
// the row): built from the session, which the screen reads for the meeting it
// carries anyway, so a meeting that records is on screen at once, with its
// editor and control bar, and never as "Meeting not found".
struct UnwrittenMeeting {
    // None when `id` is not the session's new meeting, or its row is written.
    static std::optional<Note> of(const RecordingViewModel& session, const QUuid& id);
};
