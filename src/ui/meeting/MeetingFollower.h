#pragma once

#include "MeetingPhase.h"
#include "MeetingTabs.h"

#include "platform/Subscription.h"

#include <QDateTime>
#include <QObject>

#include <vector>

class MeetingNoteModel;
class MeetingsViewModel;
class RecordingViewModel;

// Keeps one meeting screen's note and tabs in step with the session and the
// meetings list. Their changes are read together on the next turn (published
// values change after their will-change signal). When the meeting becomes or
// stops being the one the session carries, a pending save is cancelled and a
// meeting no longer carried takes its stored note again; a newer stored copy
// is taken too. Then `changed` asks the screen to show the result. Main thread
// only.
class MeetingFollower : public QObject {
    Q_OBJECT
public:
    MeetingFollower(MeetingNoteModel& model, RecordingViewModel& session, MeetingsViewModel& viewModel,
                    QObject* parent = nullptr);

    // The session's state as it is now, for this meeting.
    MeetingPhase phase() const;
    MeetingTabs& tabs() { return m_tabs; }
    const MeetingTabs& tabs() const { return m_tabs; }

signals:
    void changed();

private:
    void schedule();
    void follow();

    MeetingNoteModel& m_model;
    RecordingViewModel& m_session;
    MeetingTabs m_tabs;
    QDateTime m_lastUpdatedAt;
    bool m_scheduled = false;
    std::vector<Subscription> m_subscriptions;
};
