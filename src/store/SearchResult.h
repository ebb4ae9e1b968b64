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

    QUuid id;
    Note note;
    QList<MatchSnippet> matchingSnippets;

    // A result for `note` without excerpts, as the unfiltered list shows it.
    static SearchResult unfiltered(const Note& note);

    // Splits a query into plain words (only before the first prefix) and
    // prefixed terms ("title:", "transcript:", "ainotes:", "mynotes:").
    static QList<SearchTerm> parseSearchQuery(const QString& query);
};

// The label shown for each source: "Title", "Transcript", "AI Notes", "My Notes".
QString toString(SearchResult::MatchSnippet::SnippetSource source);
// The prefix text: "title:", "transcript:", "ainotes:", "mynotes:".
QString toString(SearchResult::SearchModifier modifier);
