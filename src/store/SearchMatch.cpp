#include "SearchMatch.h"

#include <QStringList>

#include <algorithm>

namespace {

QString columnOf(SearchResult::SearchModifier modifier) {
    switch (modifier) {
    case SearchResult::SearchModifier::title:
        return QStringLiteral("title");
    case SearchResult::SearchModifier::transcript:
        return QStringLiteral("raw_transcript");
    case SearchResult::SearchModifier::aiNotes:
        return QStringLiteral("formatted_notes");
    case SearchResult::SearchModifier::userNotes:
        return QStringLiteral("user_notes");
    }
    return {};
}

// An FTS5 string: a double quote inside it is doubled, so no typed text can end
// the phrase early and turn the rest into query syntax.
QString phrase(const QString& text) {
    auto escaped = text;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Plain words look in the title and both notes. One phrase over this column set
// finds the same rows with the same excerpts as one phrase per column, and
// reads each word's entries once instead of three times.
const QString notesColumns = QStringLiteral("{title formatted_notes user_notes}:");
constexpr SearchMatch::Fields notesFields{true, false, true, true};
constexpr SearchMatch::Fields allFields{true, true, true, true};

void searchIn(SearchMatch::Fields& searched, const SearchMatch::Fields& more) {
    for (size_t field = 0; field < searched.size(); ++field)
        searched[field] = searched[field] || more[field];
}

SearchMatch matchExpression(const QString& query, const QList<SearchResult::SearchTerm>& terms, bool includeTranscript) {
    SearchMatch match;
    QStringList clauses;
    for (const auto& term : terms) {
        if (term.text.isEmpty())
            continue;
        const auto quoted = phrase(term.text.toLower());
        if (term.modifier) {
            clauses.append(columnOf(*term.modifier) + QLatin1Char(':') + quoted);
            // The prefixes list the fields in the order of the excerpts.
            match.searched[size_t(*term.modifier)] = true;
        } else if (includeTranscript) {
            clauses.append(quoted);
            searchIn(match.searched, allFields);
        } else {
            clauses.append(notesColumns + quoted);
            searchIn(match.searched, notesFields);
        }
    }
    if (!clauses.isEmpty()) {
        match.expression = clauses.join(QLatin1String(" AND "));
        return match;
    }
    // Only field prefixes with no word after them yet, as while a user is still
    // typing: the text as typed is one phrase, as with the transcript left out,
    // since a bare column filter is no expression FTS5 accepts.
    const auto whole = phrase(query.toLower());
    if (includeTranscript)
        return {whole, allFields};
    return {notesColumns + whole, notesFields};
}

} // namespace

SearchMatch SearchMatch::of(const QString& query, const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                            std::optional<bool> includeTranscript) {
    const auto searchable = SearchResult::searchableQuery(query);
    if (searchable.isEmpty())
        return {};
    const auto terms =
        parsedTerms && searchable == query ? *parsedTerms : SearchResult::parseSearchQuery(searchable);
    const bool transcript = includeTranscript.value_or(
        std::any_of(terms.begin(), terms.end(), [](const SearchResult::SearchTerm& term) {
            return term.modifier == SearchResult::SearchModifier::transcript;
        }));
    return matchExpression(searchable, terms, transcript);
}
