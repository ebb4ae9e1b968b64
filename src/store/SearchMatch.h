#pragma once

#include "SearchResult.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// What a search looks for, worked out once from what was typed: the FTS5
// expression over notes_fts and the fields it can find its words in.
struct SearchMatch {
    // The fields in the order of SnippetSource (title, transcript, AI notes,
    // user notes); the others cannot carry a highlight, so their excerpts are
    // not made.
    using Fields = std::array<bool, 4>;

    // Empty when nothing searchable is left.
    QString expression;
    Fields searched{};

    // The match for SearchResult::searchableQuery(query). `parsedTerms`, the
    // terms of the query as typed, are parsed again when the searchable query
    // differs. Plain words look in the title and both notes, and in the
    // transcript too when `includeTranscript` says so or, left unsaid, when a
    // term is prefixed "transcript:". Every term is an FTS5 phrase, so no typed
    // text becomes query syntax; a query whose terms are all empty (prefixes
    // alone) searches its whole text as one phrase.
    static SearchMatch of(const QString& query, const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                          std::optional<bool> includeTranscript);
};
