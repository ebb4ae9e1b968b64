#include "NotesSearch.h"

#include "CancelFlag.h"
#include "ListedNotes.h"
#include "NoteRows.h"
#include "SQLiteConnection.h"
#include "SearchMatch.h"
#include "SearchScope.h"
#include "StoreError.h"

#include <algorithm>
#include <vector>

#include <sqlite3.h>

namespace {

// The rowids of the hits, ascending, as FTS5 gives them.
const QString hitRowidsStatement = QStringLiteral("SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?;");

// Below this many hits, while the listed notes are not read, the listing keeps
// only the hits itself, their rowids bound as parameters so the full-text
// match is not run a second time (the unary + keeps SQLite from looking each
// hit's row up instead of reading the index).
constexpr size_t fewHits = 500;
QString fewHitsFilter(size_t hits) {
    QString filter = QStringLiteral("\nWHERE +n.rowid IN (?");
    filter.reserve(filter.size() + qsizetype(hits) * 2 + 1);
    for (size_t hit = 1; hit < hits; ++hit)
        filter += QLatin1String(",?");
    return filter + QLatin1Char(')');
}

// One note's excerpts under the expression of its search, so the same texts as
// a statement over every hit gives; NULL for the fields the search does not
// look in. The id is looked up as written and in lower case, the two forms a
// row that loads can hold.
QString snippetStatement(const SearchMatch::Fields& searched) {
    const auto snippet = [&](size_t field) {
        return searched[field] ? QStringLiteral("snippet(notes_fts, %1, '<b>', '</b>', '...', 30)").arg(field + 1)
                               : QStringLiteral("NULL");
    };
    return QStringLiteral("SELECT %1 as title_snippet,\n"
                          "       %2 as transcript_snippet,\n"
                          "       %3 as formatted_notes_snippet,\n"
                          "       %4 as user_notes_snippet\n"
                          "FROM notes n\n"
                          "JOIN notes_fts fts ON n.rowid = fts.rowid\n"
                          "WHERE notes_fts MATCH ?1 AND n.id IN (?2, lower(?2));")
        .arg(snippet(0), snippet(1), snippet(2), snippet(3));
}

// An excerpt that shows a match, without its highlight markers; none when the
// field carries no highlight.
std::optional<SearchResult::MatchSnippet> highlighted(const SQLiteStatement& row, int column,
                                                      SearchResult::MatchSnippet::SnippetSource source) {
    if (row.isNull(column))
        return std::nullopt;
    auto text = row.text(column);
    if (!text.contains(QLatin1String("<b>")))
        return std::nullopt;
    text.remove(QLatin1String("<b>"));
    text.remove(QLatin1String("</b>"));
    return SearchResult::MatchSnippet{QUuid::createUuid(), text, source};
}

// Lets a raised flag stop the statements run while it lives.
class Interruptible {
public:
    Interruptible(SQLiteConnection& db, const CancelFlag* cancel) : m_db(db) { m_db.interruptWhen(cancel); }
    ~Interruptible() { m_db.interruptWhen(nullptr); }
    Interruptible(const Interruptible&) = delete;
    Interruptible& operator=(const Interruptible&) = delete;

private:
    SQLiteConnection& m_db;
};

void appendHit(QList<SearchResult>& results, Note&& note) {
    const auto id = note.id;
    results.append(SearchResult{id, std::move(note), {}, false});
}

bool isCancelled(const CancelFlag* cancel) { return cancel && cancel->isCancelled(); }

} // namespace

Result<QList<SearchResult>> NotesSearch::search(const QString& query,
                                                const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                                                std::optional<bool> includeTranscript, const SearchScope& scope) {
    const auto* cancel = scope.cancel.get();
    if (isCancelled(cancel))
        return StoreError::interruptedSearch();
    const auto match = SearchMatch::of(query, parsedTerms, includeTranscript);
    if (match.expression.isEmpty())
        return QList<SearchResult>();
    const Interruptible interruptible(m_db, cancel);
    auto found = findHits(match.expression);
    if (!found)
        return found;
    auto& results = found.value();
    const auto shown = std::min(scope.snippetRows, results.size());
    QList<QUuid> ids;
    for (qsizetype i = 0; i < shown; ++i)
        ids.append(results.at(i).id);
    const auto snippets = makeSnippets(match, ids, cancel);
    if (!snippets)
        return snippets.error();
    for (qsizetype i = 0; i < results.size(); ++i) {
        auto& result = results[i];
        result.snippetsPending = i >= shown;
        if (!result.snippetsPending)
            result.matchingSnippets = snippets.value().value(result.id);
    }
    return found;
}

Result<QList<SearchResult>> NotesSearch::findHits(const QString& expression) {
    // The hits' rowids first, then their listed columns from the list order
    // index: one statement joining the two spent most of its time matching
    // each listed row against the hits, and a hit's own row is never read
    // (its columns after the transcript lie in overflow pages).
    auto matches = m_db.prepare(hitRowidsStatement);
    if (!matches.isValid())
        return StoreError::during(m_db, QStringLiteral("preparing search statement"));
    matches.bind(1, expression);
    std::vector<qint64> rowids;
    int step;
    while ((step = matches.step()) == SQLITE_ROW)
        rowids.push_back(matches.integer(0));
    // An index that cannot be read must not look like a search that found nothing.
    if (step != SQLITE_DONE)
        return StoreError::during(m_db, QStringLiteral("searching notes"));
    QList<SearchResult> results;
    if (rowids.empty())
        return results;
    std::sort(rowids.begin(), rowids.end());
    if (rowids.size() >= fewHits || m_listed.isCurrent(m_db)) {
        // Many hits are picked from the listed notes, read once for every
        // search until the file changes.
        auto picked = m_listed.pick(m_db, rowids);
        if (!picked)
            return picked.error();
        results.reserve(picked.value().size());
        for (auto& note : picked.value())
            appendHit(results, std::move(note));
        return results;
    }
    // A few hits are picked from the index inside SQLite, which is cheaper
    // than handing every listed row out to be checked here.
    auto listing = m_db.prepare(NoteRows::listingSelect + fewHitsFilter(rowids.size()) + NoteRows::newestFirst +
                                QLatin1Char(';'));
    if (!listing.isValid())
        return StoreError::during(m_db, QStringLiteral("preparing search statement"));
    for (size_t hit = 0; hit < rowids.size(); ++hit)
        listing.bind(int(hit) + 1, rowids[hit]);
    results.reserve(qsizetype(rowids.size()));
    while ((step = listing.step()) == SQLITE_ROW)
        appendHit(results, NoteRows::readListedNote(listing));
    if (step != SQLITE_DONE)
        return StoreError::during(m_db, QStringLiteral("searching notes"));
    return results;
}

Result<QHash<QUuid, QList<SearchResult::MatchSnippet>>>
NotesSearch::snippets(const QString& query, const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                        std::optional<bool> includeTranscript, const QList<QUuid>& ids,
                        const std::shared_ptr<const CancelFlag>& cancel) {
    if (isCancelled(cancel.get()))
        return StoreError::interruptedSearch();
    const auto match = SearchMatch::of(query, parsedTerms, includeTranscript);
    if (match.expression.isEmpty())
        return QHash<QUuid, QList<SearchResult::MatchSnippet>>();
    const Interruptible interruptible(m_db, cancel.get());
    return makeSnippets(match, ids, cancel.get());
}

Result<QHash<QUuid, QList<SearchResult::MatchSnippet>>>
NotesSearch::makeSnippets(const SearchMatch& match, const QList<QUuid>& ids, const CancelFlag* cancel) {
    QHash<QUuid, QList<SearchResult::MatchSnippet>> snippets;
    if (ids.isEmpty())
        return snippets;
    auto statement = m_db.prepare(snippetStatement(match.searched));
    if (!statement.isValid())
        return StoreError::during(m_db, QStringLiteral("preparing search statement"));
    statement.bind(1, match.expression);
    using Source = SearchResult::MatchSnippet::SnippetSource;
    for (const auto& id : ids) {
        if (isCancelled(cancel))
            return StoreError::interruptedSearch();
        statement.reset();
        statement.bind(2, NoteRows::idText(id));
        const int step = statement.step();
        if (step == SQLITE_DONE)
            continue;
        if (step != SQLITE_ROW)
            return StoreError::during(m_db, QStringLiteral("searching notes"));
        QList<SearchResult::MatchSnippet> made;
        for (const auto source : {Source::title, Source::transcript, Source::formattedNotes, Source::userNotes}) {
            // The columns list the fields in the order of their sources.
            if (auto snippet = highlighted(statement, int(source), source))
                made.append(std::move(*snippet));
        }
        snippets.insert(id, std::move(made));
    }
    return snippets;
}
