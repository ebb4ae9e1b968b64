#pragma once

#include "Note.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A note that matched a search, with the excerpts that show where it matched.
struct SearchResult {
    struct MatchSnippet {
        enum class SnippetSource { title, transcript, formattedNotes, userNotes };

        QUuid id = QUuid::createUuid();
        QString text;
        SnippetSource source = SnippetSource::title;
    };

    // The field prefixes a query may use, in the order the parser looks for them.
    enum class SearchModifier { title, transcript, aiNotes, userNotes };

    struct SearchTerm {
        std::optional<SearchModifier> modifier;
        QString text;
        friend bool operator==(const SearchTerm&, const SearchTerm&) = default;
    };

    // How much of a typed query is searched.
    static constexpr qsizetype searchableLength = 1000;

    QUuid id;
    Note note;
    QList<MatchSnippet> matchingSnippets;
    // True while this row's excerpts are still to be made: a search makes them
    // for its first rows only (see DatabaseNotifier::loadSnippets).
    bool snippetsPending = false;

    // A result for `note` without excerpts, as the unfiltered list shows it.
    static SearchResult unfiltered(const Note& note);

    // Splits a query into plain words (only before the first prefix) and
    // prefixed terms ("title:", "transcript:", "ainotes:", "mynotes:").
    static QList<SearchTerm> parseSearchQuery(const QString& query);

    // What of a typed query is searched: its first `searchableLength`
    // characters, without a word cut there and without control characters
    // other than white space, so a pasted page or a stray NUL still searches.
    static QString searchableQuery(const QString& query);
};

// The label shown for each source: "Title", "Transcript", "AI Notes", "My Notes".
QString toString(SearchResult::MatchSnippet::SnippetSource source);
// The prefix text: "title:", "transcript:", "ainotes:", "mynotes:".
QString toString(SearchResult::SearchModifier modifier);
