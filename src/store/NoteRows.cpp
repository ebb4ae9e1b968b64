#include "NoteRows.h"

#include "IsoDate.h"
#include "Note.h"
#include "SQLiteStatement.h"

namespace NoteRows {

namespace {

// Column 0; a row whose id is not one still loads, under an id of its own.
QUuid readId(const SQLiteStatement& row) {
    const auto id = QUuid::fromString(row.text(0));
    return id.isNull() ? QUuid::createUuid() : id;
}

} // namespace

QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

const QString selectColumns = QStringLiteral(
    "SELECT id, title, raw_transcript, formatted_notes, user_notes, structured_transcript, recording_path, "
    "created_at, updated_at, total_meeting_time, ai_conversation FROM notes n");

Note readNote(const SQLiteStatement& row) {
    Note note(Note::Unread{});
    note.id = readId(row);
    note.title = row.text(1);
    note.rawTranscript = row.text(2);
    note.formattedNotes = row.text(3);
    note.userNotes = row.isNull(4) ? QString() : row.text(4);
    note.structuredTranscript = row.isNull(5) ? QStringLiteral("{}") : row.text(5);
    note.recordingPath = row.text(6);
    note.createdAt = IsoDate::parseOrNow(row.text(7));
    note.updatedAt = IsoDate::parseOrNow(row.text(8));
    note.totalMeetingTime = row.isNull(9) ? 0.0 : row.real(9);
    note.aiConversation = row.isNull(10) ? QStringLiteral("[]") : row.text(10);
    return note;
}

const QString listingSelect =
    QStringLiteral("SELECT n.id, n.title, n.created_at, n.updated_at, n.total_meeting_time, h.heading, n.rowid\n"
                   "FROM notes n LEFT JOIN notes_headings h ON h.note_rowid = n.rowid");

Note readListedNote(const SQLiteStatement& row) {
    Note note(Note::Unread{});
    note.id = readId(row);
    note.title = row.text(1);
    note.createdAt = IsoDate::parseOrNow(row.text(2));
    note.updatedAt = IsoDate::parseOrNow(row.text(3));
    note.totalMeetingTime = row.isNull(4) ? 0.0 : row.real(4);
    note.listedHeading = row.isNull(5) ? QString() : row.text(5);
    note.textsLoaded = false;
    return note;
}

const QString newestFirst = QStringLiteral(" ORDER BY n.created_at DESC, n.rowid");

} // namespace NoteRows
