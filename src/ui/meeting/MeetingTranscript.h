#pragma once

#include "StoredTranscript.h"

#include <QList>
#include <QString>

class MeetingNoteModel;
class Pasteboard;
class RecordingViewModel;
struct TranscriptionResult;

// The transcript the meeting screen shows, hands to Ask AI and copies: the
// session's live results and final text while the note is the meeting the
// session carries, the note's stored ones otherwise (the structured results
// decoded once per stored text). Main thread only.
class MeetingTranscript {
public:
    MeetingTranscript(const MeetingNoteModel& model, RecordingViewModel& session);

    QString plainText() const;
    // Ascending by time; none when the stored ones cannot be read.
    QList<TranscriptionResult> results() const;
    bool isEmpty() const;
    // As results when there are any, else the plain text.
    void copy(Pasteboard& pasteboard) const;

private:
    const MeetingNoteModel& m_model;
    RecordingViewModel& m_session;
    mutable StoredTranscript m_stored;
};
