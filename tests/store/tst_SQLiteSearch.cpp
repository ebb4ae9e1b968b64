#include "store/SQLiteManager.h"

#include "StoreFixtures.h"
#include "support/TemporaryHome.h"

#include <QTemporaryDir>
#include <QTest>

using namespace StoreFixtures;

class tst_SQLiteSearch : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<SQLiteManager> m_manager;
    Note m_budget, m_transcriptOnly, m_everywhere, m_screen;

    QList<SearchResult> search(const QString& query, bool includeTranscript = false) {
        const auto results = m_manager->searchNotes(query, SearchResult::parseSearchQuery(query), includeTranscript);
        if (!results) {
            QTest::qFail(qPrintable(results.error().description), __FILE__, __LINE__);
            return {};
        }
        return results.value();
    }
    QStringList titles(const QString& query, bool includeTranscript = false) {
        QStringList found;
        for (const auto& result : search(query, includeTranscript))
            found.append(result.note.title);
        return found;
    }

private slots:
    void initTestCase() {
        m_manager = std::make_unique<SQLiteManager>(m_dir.filePath("notes.sqlite"));
        const auto now = QDateTime::currentDateTimeUtc();
        m_budget = makeNote("Budget planning", "numbers for the quarter", {}, {}, now.addDays(-3));
        m_budget.totalMeetingTime = 1800;
        m_budget.aiConversation = QStringLiteral("[{\"text\":\"hi\"}]");
        m_transcriptOnly = makeNote("Standup", "the roadmap was discussed at length", {}, {}, now.addDays(-2));
        m_everywhere = makeNote("Hiring sync", "hiring pipeline review",
                                "# Hiring\nWe agreed that hiring continues in the spring with two more engineers "
                                "joining the platform team before the summer holidays start, and the budget for the "
                                "offsite follows once finance has reviewed every open request from all the teams",
                                "ask about hiring budget", now.addDays(-1));
        m_screen = makeNote("Hardware", {}, {}, "buy a 6\" screen and a caf\u00e9 table", now);
        for (const auto* note : {&m_budget, &m_transcriptOnly, &m_everywhere, &m_screen})
            QVERIFY(m_manager->saveNote(*note).ok());
    }

    void emptyQueryListsEveryNoteWithoutSnippets() {
        const auto results = search("");
        QCOMPARE(results.size(), 4);
        QCOMPARE(results.first().note.title, QStringLiteral("Hardware"));
        QCOMPARE(results.last().note.title, QStringLiteral("Budget planning"));
        for (const auto& result : results) {
            QVERIFY(result.matchingSnippets.isEmpty());
            QCOMPARE(result.id, result.note.id);
        }
    }

    void fieldsSearched_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain word skips transcripts") << "roadmap" << QStringList{};
        QTest::newRow("transcript prefix") << "transcript:roadmap" << QStringList{"Standup"};
        QTest::newRow("plain word in title and notes") << "budget" << QStringList{"Hiring sync", "Budget planning"};
        QTest::newRow("title prefix") << "title:budget" << QStringList{"Budget planning"};
        QTest::newRow("mynotes prefix in capitals") << "MYNOTES:budget" << QStringList{"Hiring sync"};
        QTest::newRow("stemmed") << "title:plans" << QStringList{"Budget planning"};
        QTest::newRow("diacritics ignored") << "mynotes:cafe" << QStringList{"Hardware"};
        QTest::newRow("phrase in quotes") << "ainotes:\"hiring continues\"" << QStringList{"Hiring sync"};
        QTest::newRow("phrase out of order") << "ainotes:\"continues hiring\"" << QStringList{};
        QTest::newRow("two prefixes") << "title:hiring mynotes:budget" << QStringList{"Hiring sync"};
        QTest::newRow("quote inside a term") << "mynotes:6\" screen" << QStringList{"Hardware"};
        QTest::newRow("prefix alone falls back to the word") << "title:" << QStringList{};
        QTest::newRow("single quote character") << "title:\"" << QStringList{};
    }
    void fieldsSearched() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(titles(query), expected);
    }

    void snippetsShowEachMatchingField() {
        const auto results = search("hiring");
        QCOMPARE(results.size(), 1);
        const auto& snippets = results.first().matchingSnippets;
        QCOMPARE(snippets.size(), 3);
        QCOMPARE(::toString(snippets.at(0).source), QStringLiteral("Title"));
        QCOMPARE(snippets.at(0).text, QStringLiteral("Hiring sync"));
        QCOMPARE(::toString(snippets.at(1).source), QStringLiteral("AI Notes"));
        QCOMPARE(::toString(snippets.at(2).source), QStringLiteral("My Notes"));
        for (const auto& snippet : snippets)
            QVERIFY(!snippet.text.contains("<b>") && !snippet.text.contains("</b>"));
        QVERIFY(snippets.at(1).text.endsWith("..."));

        const auto transcript = search("transcript:pipeline");
        QCOMPARE(transcript.first().matchingSnippets.size(), 1);
        QCOMPARE(::toString(transcript.first().matchingSnippets.first().source), QStringLiteral("Transcript"));

        QVERIFY(search("hiring").first().matchingSnippets.first().id != snippets.first().id);
    }

    void resultNoteLeavesOutDurationAndConversation() {
        const auto results = search("title:budget");
        QCOMPARE(results.size(), 1);
        const Note& note = results.first().note;
        QCOMPARE(note.id, m_budget.id);
        QCOMPARE(note.rawTranscript, m_budget.rawTranscript);
        QCOMPARE(note.createdAt, m_budget.createdAt);
        QCOMPARE(note.totalMeetingTime, 0.0);
        QCOMPARE(note.aiConversation, QStringLiteral("[]"));
    }

    void anyTypedTextIsSafe_data() {
        QTest::addColumn<QString>("query");
        for (const char* query : {"\"", "\"\"\"", "*", "-", "- budget", "AND", "budget AND", "OR NOT", "NEAR(",
                                  "NEAR(budget hiring", "(((", "budget)", "title:(", "mynotes:\"a\" \"b",
                                  "col:umn", "^budget", "budget*", "{title}: x", "\\", "'; DROP TABLE notes; --"})
            QTest::newRow(query) << QString::fromUtf8(query);
        QTest::newRow("very long") << QString("budget \" NEAR( ").repeated(20000);
    }
    void anyTypedTextIsSafe() {
        QFETCH(QString, query);
        for (bool includeTranscript : {false, true}) {
            const auto results = m_manager->searchNotes(query, std::nullopt, includeTranscript);
            QVERIFY2(results.ok(), qPrintable(results.ok() ? QString() : results.error().description));
        }
        QCOMPARE(m_manager->loadAllNotes().value().size(), 4);
    }

    void rejectedExpressionIsAnError() {
        // With every term empty and transcripts included, the query goes to
        // FTS5 as typed; when FTS5 rejects it the caller must learn so.
        const auto results = m_manager->searchNotes("title:", std::nullopt, true);
        QVERIFY(!results.ok());
        QCOMPARE(results.error().domain, QStringLiteral("SQLiteManager"));
        QVERIFY(results.error().description.startsWith("SQLite error during searching notes: "));
    }

    void includeTranscriptDefaultsFromTheTerms() {
        QCOMPARE(m_manager->searchNotes("transcript:roadmap", std::nullopt, std::nullopt).value().size(), 1);
        QCOMPARE(m_manager->searchNotes("roadmap", std::nullopt, std::nullopt).value().size(), 0);
        QCOMPARE(m_manager->searchNotes("roadmap", std::nullopt, true).value().size(), 1);
    }

    void searchFollowsRenamesAndDeletes() {
        auto renamed = m_transcriptOnly;
        renamed.title = QStringLiteral("Daily check-in");
        QVERIFY(m_manager->updateNote(renamed).ok());
        QCOMPARE(titles("standup"), QStringList{});
        QCOMPARE(titles("check"), QStringList{"Daily check-in"});

        QVERIFY(m_manager->deleteNote(m_budget.id).ok());
        QCOMPARE(titles("budget"), QStringList{"Hiring sync"});
        QCOMPARE(fullTextIntegrity(m_dir.filePath("notes.sqlite")), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(tst_SQLiteSearch)
#include "tst_SQLiteSearch.moc"
