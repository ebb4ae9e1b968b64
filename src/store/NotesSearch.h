#pragma once

#include "SearchResult.h"
#include "platform/Error.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

class CancelFlag;
class ListedNotes;
class QString;
class SQLiteConnection;
struct SearchMatch;
struct SearchScope;

// Finds the notes that match a typed query, newest first and read as the list
// shows them, and makes the excerpts that show where each matched. Runs on
// the connection's queue, as SQLiteManager does; a raised cancel flag stops it
// with SQLITE_INTERRUPT.
class NotesSearch {
public:
    // `listed` keeps the listed notes from one search to the next.
    NotesSearch(SQLiteConnection& db, ListedNotes& listed) : m_db(db), m_listed(listed) {}

    // The hits of a non-empty query (see SQLiteManager::searchNotes).
    Result<QList<SearchResult>> search(const QString& query,
                                       const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                                       std::optional<bool> includeTranscript, const SearchScope& scope);
    // The excerpts that search() with the same arguments gives the notes
    // `ids`, keyed by id; a note that no longer matches is left out.
    Result<QHash<QUuid, QList<SearchResult::MatchSnippet>>>
    snippets(const QString& query, const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
             std::optional<bool> includeTranscript, const QList<QUuid>& ids,
             const std::shared_ptr<const CancelFlag>& cancel);

private:
    // The hits of `expression` with their notes, newest first.
    Result<QList<SearchResult>> findHits(const QString& expression);
    Result<QHash<QUuid, QList<SearchResult::MatchSnippet>>> makeSnippets(const SearchMatch& match,
                                                                        const QList<QUuid>& ids,
                                                                        const CancelFlag* cancel);

    SQLiteConnection& m_db;
    ListedNotes& m_listed;
};
