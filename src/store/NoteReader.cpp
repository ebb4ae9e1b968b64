/*
 * Runs prepared SELECTs on the shared connection and turns their rows into notes or ids. Each
 * method steps its statement until SQLite reports the end, or for a single note just once, and any
 * other outcome becomes a StoreError, so partial results are discarded.
 */
#include "NoteReader.h"

#include "Note.h"
#include "NoteRows.h"
#include "SQLiteConnection.h"
#include "StoreError.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

// The columns and the row reader are a pair: changing one without the other would misread the
// rows.
Result<QList<Note>> NoteReader::loadAllNotes() {
    return readNotes(NoteRows::selectColumns, NoteRows::readNote);
}

Result<QList<Note>> NoteReader::loadNoteListing() {
    return readNotes(NoteRows::listingSelect, NoteRows::readListedNote);
}

// `select` must end where an ORDER BY can follow, since the order and the semicolon are appended
// here.
Result<QList<Note>> NoteReader::readNotes(const QString& select, Note (*read)(const SQLiteStatement&)) {
    // The list-order index gives this order as it stands, without a sort.
    auto statement = m_db.prepare(select + NoteRows::newestFirst + QLatin1Char(';'));
    if (!statement.isValid())
        return StoreError::during(m_db, QStringLiteral("preparing select statement"));
    QList<Note> notes;
    int step;
    while ((step = statement.step()) == SQLITE_ROW)
        notes.append(read(statement));
    // A damaged file must not look like one that holds fewer notes, or none.
    if (step != SQLITE_DONE)
        return StoreError::during(m_db, QStringLiteral("loading notes"));
    return notes;
}

// Folders are matched by their exact text, one query each. If several notes name the same folder,
// the last row read replaces the earlier ones, and no order is asked for.
Result<QHash<QString, QUuid>> NoteReader::notesRecordedIn(const QStringList& folders) {
    QHash<QString, QUuid> notes;
    for (const QString& folder : folders) {
        auto statement = m_db.prepare(QStringLiteral("SELECT id FROM notes WHERE recording_path = ?;"));
        if (!statement.isValid())
            return StoreError::during(m_db, QStringLiteral("preparing select statement"));
        statement.bind(1, folder);
        int step;
        while ((step = statement.step()) == SQLITE_ROW) {
            const auto id = QUuid::fromString(statement.text(0));
            // Text that does not parse as an id gives a null one, which is skipped so that the
            // folder is not tied to no note.
            if (!id.isNull())
                notes.insert(folder, id);
        }
        if (step != SQLITE_DONE)
            return StoreError::during(m_db, QStringLiteral("finding a recording's note"));
    }
    return notes;
}

Result<QSet<QUuid>> NoteReader::notesHeld(const QList<QUuid>& ids) {
    // The ids come as one JSON array, so no count of them meets SQLite's limit on parameters.
    QJsonArray wanted;
    // The comparison in SQL is between texts, so the ids must be written in the same form as the
    // stored ones.
    for (const QUuid& id : ids)
        wanted.append(NoteRows::idText(id));
    auto statement =
        m_db.prepare(QStringLiteral("SELECT id FROM notes WHERE id IN (SELECT value FROM json_each(?));"));
    if (!statement.isValid())
        return StoreError::during(m_db, QStringLiteral("preparing select statement"));
    // json_each yields one row per array element, so an empty list matches nothing and gives an
    // empty set. Repeated ids do no harm, as the result is a set.
    statement.bind(1, QString::fromUtf8(QJsonDocument(wanted).toJson(QJsonDocument::Compact)));
    QSet<QUuid> held;
    int step;
    while ((step = statement.step()) == SQLITE_ROW)
        held.insert(QUuid::fromString(statement.text(0)));
    if (step != SQLITE_DONE)
        return StoreError::during(m_db, QStringLiteral("finding notes"));
    return held;
}

Result<std::optional<Note>> NoteReader::getNote(const QUuid& id) {
    auto statement = m_db.prepare(NoteRows::selectColumns + QStringLiteral(" WHERE id = ?;"));
    if (!statement.isValid())
        return StoreError::during(m_db, QStringLiteral("preparing select statement"));
    statement.bind(1, NoteRows::idText(id));
    const int step = statement.step();
    // No such note is a success holding an empty optional, which lets callers tell it from a
    // failed read.
    if (step == SQLITE_DONE)
        return std::optional<Note>();
    if (step != SQLITE_ROW)
        return StoreError::during(m_db, QStringLiteral("loading note"));
    return std::optional<Note>(NoteRows::readNote(statement));
}
