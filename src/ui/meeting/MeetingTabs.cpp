/*
 * Decides which tabs a meeting's phase offers and moves the selection when the phase changes.
 * follow compares each new phase with the last one, so the user's choice is left alone between
 * changes.
 */
#include "MeetingTabs.h"

QList<NotesTab> MeetingTabs::available(const MeetingPhase& phase) {
    if (phase.active && !phase.leftUnsaved)
        return phase.recording ? QList<NotesTab>{NotesTab::myNotes}
                               : QList<NotesTab>{NotesTab::myNotes, NotesTab::aiSummary};
    return NotesTabs::all();
}

bool MeetingTabs::showsSwitch(const MeetingPhase& phase) {
    return !(phase.active && phase.recording);
}

void MeetingTabs::ensureValid(const MeetingPhase& phase) {
    const QList<NotesTab> tabs = available(phase);
    if (phase.active && phase.recording)
        m_selected = NotesTab::myNotes;
    else if (!tabs.contains(m_selected))
        m_selected = tabs.value(0, NotesTab::myNotes);
}

bool MeetingTabs::follow(const MeetingPhase& phase) {
    const bool activeChanged = phase.active != m_last.active;
    if (activeChanged || phase.recording != m_last.recording)
        ensureValid(phase);
    // Catches the moment generation ends, so m_last must be replaced only afterwards. It runs
    // after ensureValid and wins over its choice.
    if (m_last.generating && !phase.generating && phase.active && phase.hasSummary)
        m_selected = NotesTab::aiSummary;
    m_last = phase;
    return activeChanged;
}
