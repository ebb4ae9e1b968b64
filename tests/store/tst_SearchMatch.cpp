/*
 * Checks how SearchMatch::of turns typed text into an FTS5 expression and a set of flags for the
 * fields searched. The table covers queries that are parsed inside the call with the transcript
 * switched on or off, and the two functions after it cover an unset transcript choice and terms
 * handed in by the caller.
 */
#include "store/SearchMatch.h"

#include <QTest>

// The FTS5 expression and the fields with excerpts that a typed query becomes.
class tst_SearchMatch : public QObject {
    Q_OBJECT

private slots:
    void expressionOfTypedQuery_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("includeTranscript");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("fields");
        // The words are lowercased and quoted into one phrase, and the column filter in braces
        // keeps raw_transcript out.
        QTest::newRow("plain words in title and notes")
            << "Budget Q3" << false << "{title formatted_notes user_notes}:\"budget q3\"" << "T-AU";
        // With the transcript included no column is left out, so the filter is dropped.
        QTest::newRow("plain words with the transcript") << "Budget" << true << "\"budget\"" << "TFAU";
        // The transcript is off for plain words, yet its own prefix still searches it, so F is set
        // as well.
        QTest::newRow("prefixes are columns in the order typed")
            << "plan mynotes:due transcript:late" << false
            << "{title formatted_notes user_notes}:\"plan\" AND user_notes:\"due\" AND raw_transcript:\"late\""
            << "TFAU";
        QTest::newRow("a transcript prefix alone") << "transcript:late" << false << "raw_transcript:\"late\""
                                                  << "-F--";
        // FTS5 reads a doubled quote inside a string as one quote character, so OR x stays part of
        // the phrase.
        QTest::newRow("quotes cannot end the phrase")
            << "mynotes:6\" OR x" << false << "user_notes:\"6\"\" or x\"" << "---U";
        QTest::newRow("query syntax stays words") << "a OR b NOT c*" << false
                                                  << "{title formatted_notes user_notes}:\"a or b not c*\"" << "T-AU";
        // The prefix has no text to look for, so the whole input, colon included, becomes the
        // phrase.
        QTest::newRow("an empty prefix searches the text as typed")
            << "title:" << false << "{title formatted_notes user_notes}:\"title:\"" << "T-AU";
        QTest::newRow("an empty prefix with the transcript searches the text as typed")
            << "title:" << true << "\"title:\"" << "TFAU";
        // The query has three characters but none is left once NULs are dropped, which gives no
        // expression and no fields.
        QTest::newRow("nothing searchable") << QString(3, QChar(0)) << false << "" << "----";
    }
    void expressionOfTypedQuery() {
        QFETCH(QString, query);
        QFETCH(bool, includeTranscript);
        QFETCH(QString, expression);
        QFETCH(QString, fields);
        const auto match = SearchMatch::of(query, std::nullopt, includeTranscript);
        QCOMPARE(match.expression, expression);
        QString searched;
        // Letters and flags share their index, so the order here has to follow that of
        // match.searched: title, transcript, AI notes, user notes.
        const char letters[] = {'T', 'F', 'A', 'U'};
        for (size_t field = 0; field < match.searched.size(); ++field)
            searched += match.searched[field] ? QLatin1Char(letters[field]) : QLatin1Char('-');
        QCOMPARE(searched, fields);
    }

    void transcriptFollowsItsPrefixWhenLeftUnsaid() {
        // Unlike an explicit false, an unset choice lets the transcript prefix open the transcript
        // to the plain word too, so "plan" has no column filter.
        QCOMPARE(SearchMatch::of("plan transcript:late", std::nullopt, std::nullopt).expression,
                 QStringLiteral("\"plan\" AND raw_transcript:\"late\""));
        QCOMPARE(SearchMatch::of("plan", std::nullopt, std::nullopt).expression,
                 QStringLiteral("{title formatted_notes user_notes}:\"plan\""));
    }

    void termsParsedFromMoreThanIsSearchedAreParsedAgain() {
        // The text "kept" does not occur in the query "anything", which shows whether the given
        // terms or the query was used.
        const QList<SearchResult::SearchTerm> typed{{SearchResult::SearchModifier::title, "kept"}};
        // Given for the very text searched, they are taken as they are.
        QCOMPARE(SearchMatch::of("anything", typed, false).expression, QStringLiteral("title:\"kept\""));
        // A NUL is not searched: the terms given for the text with it do not apply.
        const QString withNul = QStringLiteral("title:ke") + QChar(0) + QStringLiteral("pt");
        QCOMPARE(SearchMatch::of(withNul, typed, false).expression, QStringLiteral("title:\"kept\""));
        // The line above would pass with either source, since both say "kept"; here the given term
        // says "other", so only parsing the cleaned text can give this result.
        QCOMPARE(SearchMatch::of(withNul, QList<SearchResult::SearchTerm>{{std::nullopt, "other"}}, false).expression,
                 QStringLiteral("title:\"kept\""));
    }
};

QTEST_GUILESS_MAIN(tst_SearchMatch)
#include "tst_SearchMatch.moc"
