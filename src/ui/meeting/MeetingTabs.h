#pragma once

#include "MeetingPhase.h"
#include "NotesTab.h"

#include <QList>

// The meeting screen's tabs as they follow the meeting's state: all three for
// a meeting not running, or held stopped and unsaved; My Notes and AI Summary
// while the session carries the meeting otherwise; only My Notes, with no switch, while the session records it.
// The selected tab stays among those offered, and AI Summary is selected when
// the notes' generation ends with a summary. Main thread only.
class MeetingTabs {
public:
    explicit MeetingTabs(const MeetingPhase& phase) : m_last(phase) {}

    static QList<NotesTab> available(const MeetingPhase& phase);
    static bool showsSwitch(const MeetingPhase& phase);

    NotesTab selected() const { return m_selected; }
    void select(NotesTab tab) { m_selected = tab; }
    // My Notes while the session records the meeting; otherwise the first
    // offered tab when the selected one is not offered.
    void ensureValid(const MeetingPhase& phase);
    // Takes the session's state after a change. True when the meeting became
    // or stopped being the one the session carries.
    bool follow(const MeetingPhase& phase);

private:
    NotesTab m_selected = NotesTab::aiSummary;
    MeetingPhase m_last;
};
