#pragma once

#include "Note.h"
#include "SearchResult.h"
#include "platform/Error.h"
#include "platform/Published.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

class DatabaseManager;

// The main-thread face of the notes store: publishes every note (newest first),
// the latest search results and the last database error, and carries every
// write to the database manager.
//
// Main thread only. Loads, saves, updates and deletes block for their database
// call; a search runs on the database queue, and only the latest search's
// results are published.
class DatabaseNotifier {
public:
    static DatabaseNotifier& shared();

    // Schedules a first load on the main thread.
    explicit DatabaseNotifier(DatabaseManager& databaseManager);
    DatabaseNotifier(const DatabaseNotifier&) = delete;
    DatabaseNotifier& operator=(const DatabaseNotifier&) = delete;

    Published<QList<Note>> notes;
    Published<QList<SearchResult>> searchResults;
    Published<bool> isLoading{false};
    Published<bool> isSearching{false};
    Published<std::optional<Error>> error;
    Published<bool> hasLoadedData{false};
    // Live meetings-list models; they keep it, never below 0.
    qint64 activeSubscribers = 0;

    void loadNotes(bool force = false);
    // True when the database stored the note.
    bool saveNote(const Note& note, bool reload);
    // True when the database stored the note.
    bool updateNote(const Note& note);
    void deleteNote(const QUuid& id);
    void deleteNotes(const QList<QUuid>& ids);
    void search(const QString& query);

private:
    void publishAllNotesAsResults();

    DatabaseManager& databaseManager;
    // Numbers the searches; a result whose number is no longer the latest is dropped.
    quint64 m_latestSearch = 0;
    // Late completions and posted work are dropped once the notifier is gone.
    QObject m_context;
};
