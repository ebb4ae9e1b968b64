#pragma once

#include <QList>
#include <QString>

// The meeting screen's tabs, in their order; the raw value is the tab's label.
enum class NotesTab { transcript, myNotes, aiSummary };

namespace NotesTabs {
QList<NotesTab> all();
// "Transcript", "My Notes", "AI Summary".
QString rawValue(NotesTab tab);
} // namespace NotesTabs
