/*
 * Prepares typed search text and names the searched fields. searchableQuery bounds and cleans the
 * text; parseSearchQuery cuts a query into terms at the field prefixes. The parser takes each
 * prefix from toString, so changing a spelling there also changes what users can type. Nothing
 * here keeps state, and an empty query gives an empty string or list.
 */
#include "SearchResult.h"

#include <algorithm>

using SnippetSource = SearchResult::MatchSnippet::SnippetSource;
using SearchModifier = SearchResult::SearchModifier;

QString toString(SnippetSource source) {
    switch (source) {
    case SnippetSource::title:
        return QStringLiteral("Title");
    case SnippetSource::transcript:
        return QStringLiteral("Transcript");
    case SnippetSource::formattedNotes:
        return QStringLiteral("AI Notes");
    case SnippetSource::userNotes:
        return QStringLiteral("My Notes");
    }
    return {};
}

QString toString(SearchModifier modifier) {
    switch (modifier) {
    case SearchModifier::title:
        return QStringLiteral("title:");
    case SearchModifier::transcript:
        return QStringLiteral("transcript:");
    case SearchModifier::aiNotes:
        return QStringLiteral("ainotes:");
    case SearchModifier::userNotes:
        return QStringLiteral("mynotes:");
    }
    return {};
}

SearchResult SearchResult::unfiltered(const Note& note) { return SearchResult{note.id, note, {}}; }

QString SearchResult::searchableQuery(const QString& query) {
    auto text = query.left(searchableLength);
    if (text.size() < query.size()) {
        // The limit counts UTF-16 units, so the cut can split a surrogate pair; the orphaned first
        // half is dropped. At least 999 units remain, so back() below is valid.
        if (text.back().isHighSurrogate())
            text.chop(1);
        if (!text.back().isSpace() && !query.at(text.size()).isSpace()) {
            // A word cut in two would search for a word nobody typed.
            const auto lastSpace = std::find_if(text.crbegin(), text.crend(), [](QChar c) { return c.isSpace(); });
            // In "ab cd" the distance from the space to crend() is 3, so truncate(2) leaves "ab"
            // without the space. Text with no space keeps its cut word, or nothing would be left
            // to search.
            if (lastSpace != text.crend())
                text.truncate(text.crend() - lastSpace - 1);
        }
    }
    // A NUL would end the text where SQLite reads it.
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control && !c.isSpace(); });
    return text;
}

// "plan title:budget mynotes:" gives plain "plan", title "budget" and userNotes with empty text.
// Terms with empty text are kept, so callers must expect them.
QList<SearchResult::SearchTerm> SearchResult::parseSearchQuery(const QString& query) {
    if (query.isEmpty())
        return {};

    struct Occurrence {
        qsizetype start;
        SearchModifier modifier;
        qsizetype prefixLength;
    };
    QList<Occurrence> occurrences;
    for (auto modifier : {SearchModifier::title, SearchModifier::transcript, SearchModifier::aiNotes,
                          SearchModifier::userNotes}) {
        const auto prefix = toString(modifier);
        for (qsizetype at = query.indexOf(prefix, 0, Qt::CaseInsensitive); at >= 0;
             at = query.indexOf(prefix, at + prefix.size(), Qt::CaseInsensitive)) {
            // Only a prefix at the start or after a space counts: "titles:" inside a word does not.
            if (at == 0 || query.at(at - 1) == QLatin1Char(' '))
                occurrences.append({at, modifier, prefix.size()});
        }
    }
    if (occurrences.isEmpty())
        return {SearchTerm{std::nullopt, query}};
    // Occurrences were gathered one modifier at a time; each term ends where the next prefix
    // starts, which needs them in text order.
    std::stable_sort(occurrences.begin(), occurrences.end(),
                     [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });

    QList<SearchTerm> terms;
    const auto leading = query.left(occurrences.first().start).trimmed();
    if (!leading.isEmpty())
        terms.append({std::nullopt, leading});
    for (qsizetype i = 0; i < occurrences.size(); ++i) {
        const auto& occurrence = occurrences.at(i);
        const auto textStart = occurrence.start + occurrence.prefixLength;
        auto textEnd = query.size();
        for (qsizetype j = i + 1; j < occurrences.size(); ++j) {
            if (occurrences.at(j).start > occurrence.start) {
                textEnd = occurrences.at(j).start;
                break;
            }
        }
        auto text = textEnd > textStart ? query.mid(textStart, textEnd - textStart).trimmed() : QString();
        // The size test stops a lone quote mark from counting as both the opening and the closing
        // one.
        if (text.size() > 1 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
            text = text.mid(1, text.size() - 2).trimmed();
        terms.append({occurrence.modifier, text});
    }
    return terms;
}
