#pragma once

#include "platform/Error.h"

#include <QList>

#include <optional>
#include <utility>
#include <vector>

class SQLiteConnection;
struct Note;

// The notes as the meetings list shows them, in its order, each with its
// rowid: what a search with many hits picks them from. Read by walking the
// list order index once, and again only after the file has changed, so each
// word typed into the search field does not walk it again. Used on the
// connection's queue only.
class ListedNotes {
public:
    ListedNotes();
    ~ListedNotes();
    ListedNotes(const ListedNotes&) = delete;
    ListedNotes& operator=(const ListedNotes&) = delete;

    // Whether what was read still holds for the file as it is.
    bool isCurrent(SQLiteConnection& db);
    // The notes with these rowids (ascending), in list order, read again
    // first when the file changed since. A failed read is an error, never a
    // shorter list.
    Result<QList<Note>> pick(SQLiteConnection& db, const std::vector<qint64>& rowids);

private:
    using Stamp = std::pair<qint64, qint64>;

    std::optional<Stamp> m_readAt;
    std::vector<qint64> m_rowids;
    QList<Note> m_notes;
};
