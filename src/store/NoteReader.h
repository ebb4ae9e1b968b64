#pragma once

#include "platform/Error.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <optional>

class QString;
class QUuid;
class SQLiteConnection;
class SQLiteStatement;
struct Note;

// Reads notes from the notes file: whole, or as the list shows them. Runs on
// the connection's queue, as SQLiteManager does.
class NoteReader {
public:
    explicit NoteReader(SQLiteConnection& db) : m_db(db) {}

    // Newest created_at first. A read that fails part-way is an error, never a shorter list.
    Result<QList<Note>> loadAllNotes();
    // The same notes in the same order, without their texts (Note::textsLoaded is false).
    Result<QList<Note>> loadNoteListing();
    Result<std::optional<Note>> getNote(const QUuid& id);
    // The notes recorded in each of `folders`, by folder; a folder no note
    // names is left out.
    Result<QHash<QString, QUuid>> notesRecordedIn(const QStringList& folders);
    // Which of the notes `ids` the file holds, read by one statement however many they are.
    Result<QSet<QUuid>> notesHeld(const QList<QUuid>& ids);

private:
    // Every row of `select` (a statement without its order), newest first, each read by `read`.
    Result<QList<Note>> readNotes(const QString& select, Note (*read)(const SQLiteStatement&));

    SQLiteConnection& m_db;
};
