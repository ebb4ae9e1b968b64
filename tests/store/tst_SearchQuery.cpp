/*
 * Checks the text handling that comes before a search: splitting a typed query into terms at its
 * field prefixes, and cutting raw input down to what is searchable. Both are tables of input and
 * expected output run through a short test function, and a last test fixes the labels of the
 * snippet sources. A printer for term lists makes failed comparisons readable.
 */
#include "store/SearchResult.h"

#include <QTest>

using Term = SearchResult::SearchTerm;
using Modifier = SearchResult::SearchModifier;
// Makes the list type known to Qt's meta-type system, through which test data columns are stored
// and fetched.
Q_DECLARE_METATYPE(QList<SearchResult::SearchTerm>)

namespace QTest {
// QCOMPARE calls this to print both sides when they differ, so it must be declared before the
// first comparison of such lists. A plain term "budget" prints as -[budget].
template <>
char* toString(const QList<SearchResult::SearchTerm>& terms) {
    QStringList parts;
    for (const auto& term : terms)
        parts.append((term.modifier ? ::toString(*term.modifier) : QStringLiteral("-")) + QLatin1Char('[') + term.text +
                     QLatin1Char(']'));
    // Qt Test frees the result with delete[], which matches the allocation made by qstrdup.
    return qstrdup(parts.join(QLatin1Char(' ')).toUtf8().constData());
}
} // namespace QTest

class tst_SearchQuery : public QObject {
    Q_OBJECT
private slots:
    void parseSearchQuery_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<Term>>("expected");
        QTest::newRow("empty") << "" << QList<Term>{};
        // Without a prefix the text stays one term with its outer spaces; text next to a prefix is
        // trimmed, as the following rows show.
        QTest::newRow("plain words kept as typed") << "  Budget Q3 " << QList<Term>{{std::nullopt, "  Budget Q3 "}};
        QTest::newRow("words then two prefixes")
            << "budget title: q3 review mynotes:\"action items\""
            << QList<Term>{{std::nullopt, "budget"}, {Modifier::title, "q3 review"}, {Modifier::userNotes, "action items"}};
        QTest::newRow("prefix with space") << "mynotes: budget" << QList<Term>{{Modifier::userNotes, "budget"}};
        QTest::newRow("prefix in capitals") << "MYNOTES:budget" << QList<Term>{{Modifier::userNotes, "budget"}};
        // A prefix counts at the start of the text or after a space; after a letter or, in the
        // next row, a tab it stays part of the words.
        QTest::newRow("prefix after a letter is a word")
            << "xmynotes:budget" << QList<Term>{{std::nullopt, "xmynotes:budget"}};
        QTest::newRow("prefix after a tab is a word") << "a\ttitle:b" << QList<Term>{{std::nullopt, "a\ttitle:b"}};
        QTest::newRow("prefix alone") << "title:" << QList<Term>{{Modifier::title, ""}};
        // Surrounding quotes are removed only as a pair, and this lone character must not count as
        // both its opening and closing quote.
        QTest::newRow("single quote character kept") << "title:\"" << QList<Term>{{Modifier::title, "\""}};
        QTest::newRow("quotes inside kept") << "mynotes:6\" screen" << QList<Term>{{Modifier::userNotes, "6\" screen"}};
        QTest::newRow("every field")
            << "transcript:a ainotes:b title:c"
            << QList<Term>{{Modifier::transcript, "a"}, {Modifier::aiNotes, "b"}, {Modifier::title, "c"}};
    }
    void parseSearchQuery() {
        QFETCH(QString, query);
        QFETCH(QList<Term>, expected);
        QCOMPARE(SearchResult::parseSearchQuery(query), expected);
    }

    void searchableQuery_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        // Five characters with the space, so 200 repeats make 1000.
        const QString word = QStringLiteral("abcd ");
        const QString thousand = word.repeated(200); // exactly the searchable length
        QTest::newRow("short text unchanged") << "title:Budget  review " << "title:Budget  review ";
        // The length is given because a plain C string would end at the NUL.
        QTest::newRow("NUL dropped") << QString::fromUtf8("bud\0get", 7) << "budget";
        // Of the five controls only 0x85 survives, between d and e.
        const auto withControls = QStringLiteral("a%1b%2c%3d%4e%5f")
                                      .arg(QChar(0x01))
                                      .arg(QChar(0x1b))
                                      .arg(QChar(0x7f))
                                      .arg(QChar(0x85)) // a line break, kept as white space
                                      .arg(QChar(0x90));
        QTest::newRow("other controls dropped") << withControls << QStringLiteral("abcd%1ef").arg(QChar(0x85));
        QTest::newRow("white space kept") << "a\tb\nc\rd" << "a\tb\nc\rd";
        QTest::newRow("exactly the limit") << thousand << thousand;
        // The cut at 1000 falls right after a space, so the last word is whole and even that space
        // stays.
        QTest::newRow("cut between words") << thousand + "title:zz" << thousand;
        // The 999 characters end in "abcd", which "xyz" extends to a word running over the limit.
        // That word goes, together with the space before it: 199 words make 995 characters, less
        // one is 994.
        QTest::newRow("word cut at the limit left out")
            << thousand.chopped(1) + "xyz more" << word.repeated(199).chopped(1);
        // There is no space to go back to, so the word is cut hard at 1000 instead of leaving
        // nothing.
        QTest::newRow("one long word is cut") << QString(5000, 'x') << QString(1000, 'x');
        // The emoji takes two UTF-16 units, at positions 1000 and 1001; a cut at 1000 would keep
        // only the first, so both go.
        QTest::newRow("no half of a surrogate pair")
            << QString(999, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80") << QString(999, 'x');
        // A million characters of input come down to the first thousand.
        QTest::newRow("a pasted page") << word.repeated(200000) << thousand;
    }
    void searchableQuery() {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        QCOMPARE(SearchResult::searchableQuery(query), expected);
    }

    void labels() {
        using Source = SearchResult::MatchSnippet::SnippetSource;
        QCOMPARE(toString(Source::title), QStringLiteral("Title"));
        QCOMPARE(toString(Source::transcript), QStringLiteral("Transcript"));
        QCOMPARE(toString(Source::formattedNotes), QStringLiteral("AI Notes"));
        QCOMPARE(toString(Source::userNotes), QStringLiteral("My Notes"));
    }
};

QTEST_GUILESS_MAIN(tst_SearchQuery)
#include "tst_SearchQuery.moc"
