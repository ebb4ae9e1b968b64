#pragma once

#include <QObject>

class NotificationCenter;
class QUuid;

// What the meeting session tells the rest of the application on the command
// bus: a meeting began or ended ("MeetingStatusChanged"), its transcript
// changed ("TranscriptUpdated"), a note's row was made ("NoteCreated"), and a
// saved note is about to resume ("PreparingToResumeMeeting").
//
// Main thread only; a post still due is dropped with this object.
class SessionAnnouncements {
public:
    explicit SessionAnnouncements(NotificationCenter& center);

    void meetingStatus(bool active);
    // On the next turn, once the session has set all its texts.
    void transcriptUpdated();
    void noteCreated(const QUuid& id);
    void preparingToResume(const QUuid& id);

private:
    NotificationCenter& m_center;
    QObject m_context;
};
