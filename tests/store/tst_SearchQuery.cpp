#include "store/SearchResult.h"

#include <QTest>

using Term = SearchResult::SearchTerm;
using Modifier = SearchResult::SearchModifier;
Q_DECLARE_METATYPE(QList<SearchResult::SearchTerm>)

namespace QTest {
template <>
char* toString(const QList<SearchResult::SearchTerm>& terms) {
    QStringList parts;
    for (const auto& term : terms)
        parts.append((term.modifier ? ::toString(*term.modifier) : QStringLiteral("-")) + QLatin1Char('[') + term.text +
                     QLatin1Char(']'));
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
        QTest::newRow("plain words kept as typed") << "  Budget Q3 " << QList<Term>{{std::nullopt, "  Budget Q3 "}};
        QTest::newRow("words then two prefixes")
            << "budget title: q3 review mynotes:\"action items\""
            << QList<Term>{{std::nullopt, "budget"}, {Modifier::title, "q3 review"}, {Modifier::userNotes, "action items"}};
        QTest::newRow("prefix with space") << "mynotes: budget" << QList<Term>{{Modifier::userNotes, "budget"}};
        QTest::newRow("prefix in capitals") << "MYNOTES:budget" << QList<Term>{{Modifier::userNotes, "budget"}};
        QTest::newRow("prefix after a letter is a word")
            << "xmynotes:budget" << QList<Term>{{std::nullopt, "xmynotes:budget"}};
        QTest::newRow("prefix after a tab is a word") << "a\ttitle:b" << QList<Term>{{std::nullopt, "a\ttitle:b"}};
        QTest::newRow("prefix alone") << "title:" << QList<Term>{{Modifier::title, ""}};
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
