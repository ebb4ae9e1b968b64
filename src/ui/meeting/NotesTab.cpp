/*
 * Gives the tabs in display order and the label for each.
 */
#include "NotesTab.h"

namespace NotesTabs {

QList<NotesTab> all() {
    return {NotesTab::transcript, NotesTab::myNotes, NotesTab::aiSummary};
}

QString rawValue(NotesTab tab) {
    switch (tab) {
    case NotesTab::transcript:
        return QStringLiteral("Transcript");
    case NotesTab::myNotes:
        return QStringLiteral("My Notes");
    case NotesTab::aiSummary:
        return QStringLiteral("AI Summary");
    }
    // Reached only by a value outside the enum, which gets an empty label.
    return {};
}

} // namespace NotesTabs
