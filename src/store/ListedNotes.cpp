/*
 * Keeps one read of the whole note list, with the rowids in a vector of the same order, and
 * answers each pick by walking it. The connection's change stamp decides whether that read still
 * serves or is replaced.
 */
#include "ListedNotes.h"

#include "Note.h"
#include "NoteRows.h"
#include "SQLiteConnection.h"
#include "StoreError.h"

#include <algorithm>

#include <sqlite3.h>

ListedNotes::ListedNotes() = default;
ListedNotes::~ListedNotes() = default;

bool ListedNotes::isCurrent(SQLiteConnection& db) {
    // The first test matters: two empty stamps would compare equal.
    return m_readAt && m_readAt == db.changeStamp();
}

Result<QList<Note>> ListedNotes::pick(SQLiteConnection& db, const std::vector<qint64>& rowids) {
    // The stamp is taken before the walk: a change made meanwhile by another
    // connection makes the next search read the list again.
    const auto stamp = db.changeStamp();
    if (!stamp || m_readAt != stamp) {
        // Forgotten before reading, so a failure below cannot leave a stamp on an empty list.
        m_readAt.reset();
        m_rowids.clear();
        m_notes.clear();
        auto listing = db.prepare(NoteRows::listingSelect + NoteRows::newestFirst + QLatin1Char(';'));
        if (!listing.isValid())
            return StoreError::during(db, QStringLiteral("preparing search statement"));
        int step;
        while ((step = listing.step()) == SQLITE_ROW) {
            m_rowids.push_back(listing.integer(NoteRows::listingRowidColumn));
            m_notes.append(NoteRows::readListedNote(listing));
        }
        if (step != SQLITE_DONE) {
            m_rowids.clear();
            m_notes.clear();
            return StoreError::during(db, QStringLiteral("searching notes"));
        }
        m_readAt = stamp;
    }
    QList<Note> picked;
    picked.reserve(qsizetype(rowids.size()));
    // Stops once as many notes are found as were asked for; a rowid not in the list is simply left
    // out.
    for (size_t row = 0; row < m_rowids.size() && size_t(picked.size()) < rowids.size(); ++row) {
        if (std::binary_search(rowids.begin(), rowids.end(), m_rowids[row]))
            picked.append(m_notes.at(qsizetype(row)));
    }
    return picked;
}
