#pragma once

#include "store/Note.h"

#include <QString>

#include <functional>
#include <optional>

class DatabaseManager;
class QObject;
class QUuid;

// Reads the whole of a saved note before a meeting resumes it: the list's copy
// carries no texts, and a meeting resumed without them would save empty ones
// over the stored transcript and notes.
class SavedNoteReader {
public:
    // The whole note, or why there is none, in words for the user.
    struct Read {
        std::optional<Note> note;
        QString failure;
    };

    explicit SavedNoteReader(DatabaseManager& database) : m_database(database) {}

    // Calls `done` on the main thread unless `context` is gone by then.
    void read(const QUuid& id, QObject* context, std::function<void(Read)> done) const;

private:
    DatabaseManager& m_database;
};
