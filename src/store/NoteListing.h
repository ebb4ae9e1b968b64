#pragma once

#include "Note.h"

#include <QList>

// When a listing of the notes was read: the writes the database manager had
// run by then (each write counts one, whatever its outcome) and SQLite's mark
// of the commits of other programs (PRAGMA data_version).
struct ListingStamp {
    qint64 writes = 0;
    qint64 othersCommits = 0;
    bool operator==(const ListingStamp&) const = default;
};

// Every note as the list shows it (SQLiteManager::loadNoteListing), and when
// it was read.
struct NoteListing {
    QList<Note> notes;
    ListingStamp stamp;
};
