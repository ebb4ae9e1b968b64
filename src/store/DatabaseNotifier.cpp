#include "DatabaseNotifier.h"

#include "CancelFlag.h"
#include "DatabaseManager.h"
#include "platform/MainThread.h"

#include <algorithm>

namespace {

QList<Note> newestFirst(QList<Note> notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.createdAt > b.createdAt; });
    return notes;
}

} // namespace

DatabaseNotifier& DatabaseNotifier::shared() {
    static DatabaseNotifier instance(DatabaseManager::shared());
    return instance;
}

DatabaseNotifier::DatabaseNotifier(DatabaseManager& databaseManager) : databaseManager(databaseManager) {
    MainThread::post(&m_context, [this] { loadNotes(); });
}

DatabaseNotifier::~DatabaseNotifier() {
    if (m_searchCancel)
        m_searchCancel->cancel();
}

void DatabaseNotifier::loadNotes(bool force) {
    if (isLoading.value() && !force)
        return;
    if (!force)
        isLoading = true;
    error = std::nullopt;
    auto loaded = databaseManager.loadNotes();
    if (loaded) {
        notes = newestFirst(std::move(loaded).value());
        hasLoadedData = true;
    } else {
        error = loaded.error();
    }
    if (!force)
        isLoading = false;
}

void DatabaseNotifier::publishWritten(QList<Note> changed) {
    error = std::nullopt;
    notes = std::move(changed);
    hasLoadedData = true;
}

bool DatabaseNotifier::saveNote(const Note& note, bool reload) {
    auto saved = databaseManager.saveNote(note);
    if (!saved) {
        error = saved.error();
        return false;
    }
    const Note& stored = saved.value();
    auto changed = notes.value();
    changed.removeIf([&](const Note& existing) { return existing.id == stored.id; });
    // A load lists notes created in the same second in the order they were
    // written, so the newest row goes after them; without a reload it stays in
    // front of them.
    const auto position =
        reload ? std::find_if(changed.begin(), changed.end(),
                              [&](const Note& existing) { return existing.createdAt < stored.createdAt; })
               : std::find_if(changed.begin(), changed.end(),
                              [&](const Note& existing) { return existing.createdAt <= stored.createdAt; });
    changed.insert(position, stored);
    if (reload) {
        publishWritten(std::move(changed));
    } else {
        notes = std::move(changed);
        hasLoadedData = true;
    }
    return true;
}

bool DatabaseNotifier::updateNote(const Note& note) {
    auto updated = databaseManager.updateNote(note);
    if (!updated) {
        error = updated.error();
        return false;
    }
    const Note& stored = updated.value();
    auto changed = notes.value();
    const auto entry = std::find(changed.begin(), changed.end(), stored);
    // An update keeps the row's place; a list that lacks the note, or holds
    // another creation time for it, is out of step with the file.
    if (entry == changed.end() || entry->createdAt != stored.createdAt) {
        loadNotes(true);
        return true;
    }
    *entry = stored;
    publishWritten(std::move(changed));
    return true;
}

void DatabaseNotifier::deleteNote(const QUuid& id) {
    auto deleted = databaseManager.deleteNote(id);
    if (!deleted) {
        error = deleted.error();
        return;
    }
    auto changed = notes.value();
    changed.removeIf([&](const Note& existing) { return existing.id == id; });
    publishWritten(std::move(changed));
}

void DatabaseNotifier::deleteNotes(const QList<QUuid>& ids) {
    if (ids.isEmpty())
        return;
    std::optional<Error> firstFailure;
    for (const auto& id : ids) {
        auto deleted = databaseManager.deleteNote(id);
        if (!deleted && !firstFailure)
            firstFailure = deleted.error();
    }
    if (firstFailure) {
        // Which rows a failed delete left is for the file to say.
        loadNotes(true);
        error = firstFailure;
        return;
    }
    const QSet<QUuid> gone(ids.begin(), ids.end());
    auto changed = notes.value();
    changed.removeIf([&](const Note& existing) { return gone.contains(existing.id); });
    publishWritten(std::move(changed));
}

void DatabaseNotifier::publishAllNotesAsResults() {
    QList<SearchResult> all;
    for (const auto& note : notes.value())
        all.append(SearchResult::unfiltered(note));
    m_publishedSearch = 0;
    searchResults = std::move(all);
}

void DatabaseNotifier::search(const QString& query) {
    const auto searchNumber = ++m_latestSearch;
    if (m_searchCancel)
        m_searchCancel->cancel();
    m_searchCancel = std::make_shared<CancelFlag>();
    m_snippetsAsked.clear();
    if (query.isEmpty()) {
        publishAllNotesAsResults();
        isSearching = false;
        return;
    }
    isSearching = true;
    m_searchQuery = query;
    m_searchTerms = SearchResult::parseSearchQuery(SearchResult::searchableQuery(query));
    databaseManager.searchNotesWithSnippets(
        m_searchQuery, m_searchTerms, false, &m_context,
        [this, searchNumber](Result<QList<SearchResult>> results) {
            // A slower, older search must not replace what a newer query shows.
            if (searchNumber != m_latestSearch)
                return;
            if (results) {
                m_publishedSearch = searchNumber;
                searchResults = std::move(results).value();
            } else {
                error = results.error();
                publishAllNotesAsResults();
            }
            isSearching = false;
        },
        SearchScope{snippetRowsAtOnce, m_searchCancel});
}

void DatabaseNotifier::loadSnippets(const QList<QUuid>& ids) {
    if (m_publishedSearch == 0 || m_publishedSearch != m_latestSearch)
        return;
    const QSet<QUuid> wanted(ids.begin(), ids.end());
    QList<QUuid> asked;
    for (const auto& result : searchResults.value()) {
        if (result.snippetsPending && wanted.contains(result.id) && !m_snippetsAsked.contains(result.id))
            asked.append(result.id);
    }
    if (asked.isEmpty())
        return;
    const QSet<QUuid> askedSet(asked.begin(), asked.end());
    m_snippetsAsked.unite(askedSet);
    const auto searchNumber = m_latestSearch;
    databaseManager.loadSnippets(
        m_searchQuery, m_searchTerms, false, asked, m_searchCancel, &m_context,
        [this, searchNumber, askedSet](Result<QHash<QUuid, QList<SearchResult::MatchSnippet>>> snippets) {
            if (searchNumber != m_latestSearch)
                return;
            if (!snippets) {
                m_snippetsAsked.subtract(askedSet);
                error = snippets.error();
                return;
            }
            fillSnippets(askedSet, snippets.value());
        });
}

void DatabaseNotifier::fillSnippets(const QSet<QUuid>& asked,
                                    const QHash<QUuid, QList<SearchResult::MatchSnippet>>& snippets) {
    auto filled = searchResults.value();
    for (auto& result : filled) {
        if (!result.snippetsPending || !asked.contains(result.id))
            continue;
        result.snippetsPending = false;
        result.matchingSnippets = snippets.value(result.id);
    }
    searchResults = std::move(filled);
}
