/*
 * Checks the notes store's full-text search: which notes are hits, in what order, with which
 * excerpts, and what happens on odd input, a raised cancel flag or a damaged index. Two stores are
 * filled once and shared: one of four short notes with hand-picked words, one of five notes, most
 * with long texts that force excerpts to be cut. Tests that need many rows, equal times or broken
 * data build a store of their own and often write to its file with plain SQL. Expected results
 * come from literals or from SQL run on the same file. Qt Test runs the slots in the order they
 * are declared, so the test that renames and deletes shared notes has to stay last.
 */
#include "store/CancelFlag.h"
#include "store/SQLiteManager.h"

#include "StoreFixtures.h"
#include "support/TemporaryHome.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace StoreFixtures;

namespace {

// About 400 words of filler with `planted` words put in at the given places,
// so excerpts are cut and chosen among several matches.
QString longText(const QList<std::pair<int, QString>>& planted, int seed) {
    // None of the words the long-note searches look for in full texts (orbit, delta, title) may
    // appear here, or hits would turn up where nothing was planted.
    static const QStringList filler{"we",    "talked", "about", "the",    "quarter", "and",   "then",
                                    "moved", "on",     "to",    "people", "plans",   "later", "again",
                                    "with",  "some",   "notes", "from",   "last",    "week",  "review"};
    QStringList words;
    // 8 and 21, the number of filler words, share no factor, so the step goes through the whole
    // list before it repeats. With seed 1 the indexes run 1, 9, 17, 4, giving "talked to from
    // quarter". A different seed starts elsewhere, so texts differ from field to field.
    for (int i = 0; i < 400; ++i)
        words.append(filler.at((i * 8 + seed) % filler.size()));
    // Planting replaces a filler word and does not insert one, so the length stays 400 and places
    // do not shift. A place must therefore be from 0 to 399. Neighbouring places such as 180 and
    // 181 form a phrase.
    for (const auto& [at, word] : planted)
        words[at] = word;
    return words.join(QLatin1Char(' '));
}

// "<ID>|<label>:<excerpt>|..." per result, as searchInOneStatement() gives it.
QStringList describe(const QList<SearchResult>& results) {
    // The snippet's own id is left out on purpose: it differs from one search to the next, so
    // including it would make equal results compare as different.
    QStringList hits;
    for (const auto& result : results) {
        QStringList parts{result.id.toString(QUuid::WithoutBraces).toUpper()};
        for (const auto& snippet : result.matchingSnippets)
            parts.append(::toString(snippet.source) + QLatin1Char(':') + snippet.text);
        hits.append(parts.join(QLatin1Char('|')));
    }
    return hits;
}

// Notes n = 1 to `count` written past the store, titled "Note <n>" with an id
// ending in n, with AI notes and created_at given as SQL over n.
void insertNumberedNotes(const QString& path, int count, const QString& aiNotes, const QString& createdAt) {
    // The notes table must already exist, so a SQLiteManager has to be opened on the path first.
    // The aiNotes and createdAt arguments are pasted in as SQL expressions, so a literal text must
    // bring its own single quotes. The recursion yields n = 1 before it tests the limit, so count
    // should be at least 1.
    execute(path, {"WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < " +
                   QString::number(count) +
                   ") INSERT INTO notes (id, title, raw_transcript, formatted_notes, user_notes, created_at, "
                   "updated_at) SELECT printf('00000000-0000-0000-0000-%012d', n), 'Note ' || n, '', " +
                   aiNotes + ", '', " + createdAt + ", '2024-02-01T10:00:00Z' FROM i;"});
}

} // namespace

// Members are destroyed in reverse order of declaration, so both stores close before m_dir removes
// the files under them, and m_home outlives them all. Keep the directory declared above the
// stores.
class tst_SQLiteSearch : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<SQLiteManager> m_manager;
    // Kept as members so that tests can compare hits with the notes as saved, and update or delete
    // them by id.
    Note m_budget, m_transcriptOnly, m_everywhere, m_screen;
    std::unique_ptr<SQLiteManager> m_long;

    QString longPath() const { return m_dir.filePath("long.sqlite"); }

    // Passes the parsed terms explicitly, while other tests pass nullopt and leave the parsing to
    // the store; both ways of calling are covered.
    QList<SearchResult> search(const QString& query, bool includeTranscript = false) {
        const auto results = m_manager->searchNotes(query, SearchResult::parseSearchQuery(query), includeTranscript);
        if (!results) {
            // QVERIFY and QFAIL expand to a bare return, which does not compile in a function that
            // returns a value. This records the failure and hands back an empty list, and the
            // calling test goes on from there.
            QTest::qFail(qPrintable(results.error().description), __FILE__, __LINE__);
            return {};
        }
        return results.value();
    }
    // Keeps the order of the hits, so comparing with a list of titles checks the order as well as
    // the choice.
    QStringList titles(const QString& query, bool includeTranscript = false) {
        QStringList found;
        for (const auto& result : search(query, includeTranscript))
            found.append(result.note.title);
        return found;
    }

private slots:
    // Qt Test runs this once before the other slots, and its notes stay in place between tests.
    void initTestCase() {
        m_manager = std::make_unique<SQLiteManager>(m_dir.filePath("notes.sqlite"));
        // Taken once, so the notes lie whole days apart and their order is fixed: Hardware newest,
        // then Hiring sync, Standup and Budget planning.
        const auto now = QDateTime::currentDateTimeUtc();
        m_budget = makeNote("Budget planning", "numbers for the quarter", {}, {}, now.addDays(-3));
        m_budget.totalMeetingTime = 1800;
        m_budget.aiConversation = QStringLiteral("[{\"text\":\"hi\"}]");
        // "roadmap" stands in this transcript and in no other field of the four notes, so it shows
        // whether transcripts were searched.
        m_transcriptOnly = makeNote("Standup", "the roadmap was discussed at length", {}, {}, now.addDays(-2));
        // "hiring" is in all four texts, and the AI notes are long enough for an excerpt to be cut
        // short. Their heading differs from the title, which the display title check relies on.
        // "budget" is in the AI notes and user notes but not in the title.
        m_everywhere = makeNote("Hiring sync", "hiring pipeline review",
                                "# Hiring\nWe agreed that hiring continues in the spring with two more engineers "
                                "joining the platform team before the summer holidays start, and the budget for the "
                                "offsite follows once finance has reviewed every open request from all the teams",
                                "ask about hiring budget", now.addDays(-1));
        m_screen = makeNote("Hardware", {}, {}, "buy a 6\" screen and a caf\u00e9 table", now);
        for (const auto* note : {&m_budget, &m_transcriptOnly, &m_everywhere, &m_screen})
            QVERIFY(m_manager->saveNote(*note).ok());

        m_long = std::make_unique<SQLiteManager>(longPath());
        // Words are planted near the start, in the middle and near the end, and sometimes twice in
        // one text, so an excerpt must be chosen and cut on either side. "delta orbit" occurs as a
        // phrase in some texts, while Orbit retro has the words reversed. Weekly sync and Orbit
        // retro share one time, so their order depends on the tie rule. Unrelated has none of the
        // searched words.
        const QList<Note> longNotes{
            makeNote("Orbit plan", longText({{15, "orbit"}, {180, "delta"}, {181, "orbit"}, {390, "orbit"}}, 1),
                     longText({{40, "orbit"}, {300, "orbit"}}, 2), "delta orbit and more", now.addDays(-4)),
            makeNote("Plan review", longText({{5, "delta"}, {200, "delta"}, {201, "title"}}, 3),
                     longText({{120, "title"}, {121, "orbit"}}, 4), "orbit", now.addDays(-3)),
            makeNote("Weekly sync", longText({{396, "orbit"}}, 5), longText({{250, "delta"}, {251, "orbit"}}, 6), {},
                     now.addDays(-2)),
            makeNote("Orbit retro", longText({{60, "delta"}}, 7), {}, longText({{10, "orbit"}, {11, "delta"}}, 8),
                     now.addDays(-2)),
            makeNote("Unrelated", longText({}, 9), longText({}, 10), "nothing here", now.addDays(-1)),
        };
        for (const auto& note : longNotes)
            QVERIFY(m_long->saveNote(note).ok());
    }

    void emptyQueryListsEveryNoteWithoutSnippets() {
        const auto results = search("");
        // An empty query is a listing and not a search without hits, so all four notes come back,
        // newest first.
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
        // These rows run with includeTranscript false, so the next one shows that the transcript:
        // prefix reaches that field regardless.
        QTest::newRow("plain word skips transcripts") << "roadmap" << QStringList{};
        QTest::newRow("transcript prefix") << "transcript:roadmap" << QStringList{"Standup"};
        // Hiring sync matches by its notes and Budget planning by its title. Hiring sync is first
        // because it is two days newer, not because of where the word was found.
        QTest::newRow("plain word in title and notes") << "budget" << QStringList{"Hiring sync", "Budget planning"};
        QTest::newRow("title prefix") << "title:budget" << QStringList{"Budget planning"};
        QTest::newRow("mynotes prefix in capitals") << "MYNOTES:budget" << QStringList{"Hiring sync"};
        // "plans" and the title's "planning" share the stem "plan".
        QTest::newRow("stemmed") << "title:plans" << QStringList{"Budget planning"};
        QTest::newRow("diacritics ignored") << "mynotes:cafe" << QStringList{"Hardware"};
        QTest::newRow("phrase in quotes") << "ainotes:\"hiring continues\"" << QStringList{"Hiring sync"};
        QTest::newRow("phrase out of order") << "ainotes:\"continues hiring\"" << QStringList{};
        QTest::newRow("two prefixes") << "title:hiring mynotes:budget" << QStringList{"Hiring sync"};
        QTest::newRow("quote inside a term") << "mynotes:6\" screen" << QStringList{"Hardware"};
        // The fallback looks for the word "title", which none of the four short notes contains.
        // The store of long notes has one that does, and prefixAloneSearchesItsText() uses it.
        QTest::newRow("prefix alone falls back to the word") << "title:" << QStringList{};
        QTest::newRow("single quote character") << "title:\"" << QStringList{};
        // The length is given because a C string would end at the NUL: 6 characters for "title:",
        // 3 for "bud", the NUL, and 3 for "get" make 13. The note titled with the whole word is
        // still found.
        QTest::newRow("NUL inside a word") << QString::fromUtf8("title:bud\0get", 13) << QStringList{"Budget planning"};
        // The second prefix begins at character 1,012. Prefixes are joined with AND, and Budget
        // planning has no user notes, so it could not be a hit if that later term still counted.
        QTest::newRow("prefix after the first 1,000 characters")
            << "title:budget" + QString(1000, ' ') + "mynotes:screen" << QStringList{"Budget planning"};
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
        // The transcript has "hiring" too but gives no fourth snippet, because a plain word does
        // not search it.
        QCOMPARE(snippets.size(), 3);
        QCOMPARE(::toString(snippets.at(0).source), QStringLiteral("Title"));
        QCOMPARE(snippets.at(0).text, QStringLiteral("Hiring sync"));
        QCOMPARE(::toString(snippets.at(1).source), QStringLiteral("AI Notes"));
        QCOMPARE(::toString(snippets.at(2).source), QStringLiteral("My Notes"));
        // The highlight tags must not reach the text that is shown.
        for (const auto& snippet : snippets)
            QVERIFY(!snippet.text.contains("<b>") && !snippet.text.contains("</b>"));
        QVERIFY(snippets.at(1).text.endsWith("..."));

        const auto transcript = search("transcript:pipeline");
        QCOMPARE(transcript.first().matchingSnippets.size(), 1);
        QCOMPARE(::toString(transcript.first().matchingSnippets.first().source), QStringLiteral("Transcript"));

        // The same search run again gives its snippets new ids, so an id cannot be used to
        // recognise a snippet across searches.
        QVERIFY(search("hiring").first().matchingSnippets.first().id != snippets.first().id);
    }

    // A hit carries what its row shows in the list, not the note's texts.
    void resultNoteIsTheListedNote() {
        const auto results = search("title:budget");
        QCOMPARE(results.size(), 1);
        const Note& note = results.first().note;
        QCOMPARE(note.id, m_budget.id);
        // Tells the caller that the empty texts checked below mean "not read" and not "the note
        // has none".
        QVERIFY(!note.textsLoaded);
        QCOMPARE(note.title, m_budget.title);
        QCOMPARE(note.displayTitle(), m_budget.displayTitle());
        QCOMPARE(note.createdAt, m_budget.createdAt);
        QCOMPARE(note.totalMeetingTime, m_budget.totalMeetingTime);
        QVERIFY(note.rawTranscript.isEmpty());
        QVERIFY(note.userNotes.isEmpty());

        // The AI notes' heading is read for the title the list shows.
        for (const auto& result : search("title:hiring")) {
            // The title is "Hiring sync" but the heading in the AI notes wins, so the listed note
            // must give the same display title as the fully loaded one although its texts are left
            // out.
            if (result.id == m_everywhere.id)
                QCOMPARE(result.note.displayTitle(), QStringLiteral("Hiring"));
        }
        QCOMPARE(m_everywhere.displayTitle(), QStringLiteral("Hiring"));
    }

    void anyTypedTextIsSafe_data() {
        QTest::addColumn<QString>("query");
        // Quotes, operators, brackets and column filters all mean something in an FTS5 expression
        // and would be syntax errors or change the search if passed on as typed.
        for (const char* query : {"\"", "\"\"\"", "*", "-", "- budget", "AND", "budget AND", "OR NOT", "NEAR(",
                                  "NEAR(budget hiring", "(((", "budget)", "title:(", "mynotes:\"a\" \"b",
                                  "col:umn", "^budget", "budget*", "{title}: x", "\\", "'; DROP TABLE notes; --"})
            QTest::newRow(query) << QString::fromUtf8(query);
        // 15 characters repeated 20,000 times, so 300,000 in all, with unbalanced quotes and
        // brackets throughout.
        QTest::newRow("very long") << QString("budget \" NEAR( ").repeated(20000);
        // The explicit length gives a query of one NUL character; without it the string would be
        // empty and would list the notes instead.
        QTest::newRow("NUL") << QString::fromUtf8("\0", 1);
        QTest::newRow("NUL in a phrase") << QString::fromUtf8("mynotes:\"a\0b\"", 14);
        QTest::newRow("control characters") << QStringLiteral("budget%1%2").arg(QChar(0x1b)).arg(QChar(0x7f));
    }
    void anyTypedTextIsSafe() {
        QFETCH(QString, query);
        for (bool includeTranscript : {false, true}) {
            const auto results = m_manager->searchNotes(query, std::nullopt, includeTranscript);
            // error() is asked for only when the search failed.
            QVERIFY2(results.ok(), qPrintable(results.ok() ? QString() : results.error().description));
        }
        // All four notes are still there, so no typed text was run as a statement.
        QCOMPARE(m_manager->loadAllNotes().value().size(), 4);
    }

    void excerptsAreThoseOfOneStatementOverEveryHit_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("includeTranscript");
        // The expression as the search wrote it with one phrase per field.
        QTest::addColumn<QString>("expression");
        // The brackets matter once another term follows: AND binds tighter than OR, so without
        // them "AND user_notes:..." would apply to the last field alone. One arg() call fills all
        // three %1 places.
        const auto notes = [](const char* phrase) {
            return QStringLiteral("(title:\"%1\" OR formatted_notes:\"%1\" OR user_notes:\"%1\")").arg(phrase);
        };
        QTest::newRow("plain word") << "orbit" << false << notes("orbit");
        QTest::newRow("plain phrase") << "delta orbit" << false << notes("delta orbit");
        QTest::newRow("transcript prefix") << "transcript:orbit" << false << "raw_transcript:\"orbit\"";
        // A phrase without a column filter matches in any indexed column, which is how the
        // transcript is included.
        QTest::newRow("every field") << "orbit" << true << "\"orbit\"";
        QTest::newRow("two prefixes") << "title:plan transcript:delta" << false
                                      << "title:\"plan\" AND raw_transcript:\"delta\"";
        QTest::newRow("word and prefix") << "orbit mynotes:delta" << false
                                         << notes("orbit") + " AND user_notes:\"delta\"";
        QTest::newRow("whole query when no term has text")
            << "title:" << false << "title:\"title:\" OR formatted_notes:\"title:\" OR user_notes:\"title:\"";
    }
    void excerptsAreThoseOfOneStatementOverEveryHit() {
        QFETCH(QString, query);
        QFETCH(bool, includeTranscript);
        QFETCH(QString, expression);
        // The reference runs the expression directly on the same file and formats its rows as
        // describe() does, so ids, order, labels and excerpt texts are compared together.
        const auto expected = searchInOneStatement(longPath(), expression);
        // Without this, two empty lists would agree and the row would prove nothing.
        QVERIFY(!expected.isEmpty());

        const auto all = m_long->searchNotes(query, std::nullopt, includeTranscript);
        QVERIFY(all.ok());
        QCOMPARE(describe(all.value()), expected);

        // The first row at once, the others when asked for.
        auto firstRow = m_long->searchNotes(query, std::nullopt, includeTranscript, SearchScope{1, {}});
        QVERIFY(firstRow.ok());
        QList<QUuid> pending;
        for (const auto& result : firstRow.value()) {
            if (result.snippetsPending)
                pending.append(result.id);
        }
        QCOMPARE(pending.size(), expected.size() - 1);
        // The query and the transcript setting must be those of the first search, or the excerpts
        // would belong to other matches.
        const auto later = m_long->snippets(query, std::nullopt, includeTranscript, pending);
        QVERIFY(later.ok());
        for (auto& result : firstRow.value()) {
            if (result.snippetsPending)
                result.matchingSnippets = later.value().value(result.id);
        }
        QCOMPARE(describe(firstRow.value()), expected);
    }

    void manyHitsComeInTheOrderOfTheList_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("hits");
        // Of 900 notes the nine with n = 100, 200 to 900 lack "common", which leaves 891. "rare"
        // is in n = 1, 101 to 801, so nine.
        QTest::newRow("a word in most notes") << "common" << 891;
        QTest::newRow("a word in a few") << "rare" << 9;
    }
    void manyHitsComeInTheOrderOfTheList() {
        QFETCH(QString, query);
        QFETCH(int, hits);
        const auto path = m_dir.filePath("many.sqlite");
        // The function runs once per data row on the same path, and notes left from the row before
        // would clash with the same ids.
        QFile::remove(path);
        SQLiteManager many(path);
        // 900 notes with times out of their written order, many equal: 891 say "common", 9 "rare".
        insertNumberedNotes(path, 900,
                            "CASE WHEN n % 100 = 0 THEN '' ELSE 'common words' END || CASE WHEN n % 100 = 1 THEN "
                            "' rare' ELSE '' END",
                            "printf('2024-01-%02dT10:00:00Z', 1 + (n * 7) % 28)");
        const auto found = many.searchNotes(query, std::nullopt, false);
        QVERIFY(found.ok());
        QStringList ids;
        for (const auto& result : found.value()) {
            QVERIFY(!result.note.textsLoaded);
            ids.append(result.id.toString(QUuid::WithoutBraces).toUpper());
        }
        // LIKE finds the notes without the full-text index, so it is an independent reference.
        // Equal times fall back to rowid, the order of writing.
        const auto expected = column(path, QStringLiteral("SELECT id FROM notes WHERE formatted_notes LIKE '%%1%' "
                                                          "ORDER BY created_at DESC, rowid;")
                                               .arg(query));
        QCOMPARE(expected.size(), hits);
        QCOMPARE(ids, expected);
    }

    // Hits are picked from the listed notes kept between searches: a change
    // by the store or by another program is seen by the next search.
    void hitsFollowChangesToTheListedNotes() {
        const auto path = m_dir.filePath("changing.sqlite");
        QFile::remove(path);
        SQLiteManager store(path);
        // One second apart: note 7 is at 10:00:07 and note 600 at 10:10:00, so the highest number
        // is the newest.
        insertNumberedNotes(path, 600, "'common words' || CASE WHEN n = 7 THEN ' rare' ELSE '' END",
                            "printf('2024-01-01T10:%02d:%02dZ', n / 60, n % 60)");
        const auto titlesOf = [&store](const QString& query) {
            const auto results = store.searchNotes(query, std::nullopt, false);
            QStringList found;
            for (const auto& result : results.value())
                found.append(result.note.title);
            return found;
        };
        // These two searches fill what the store keeps, so the changes below meet listed notes
        // that are already out of date.
        QCOMPARE(titlesOf("common").size(), 600);
        QCOMPARE(titlesOf("rare"), QStringList{"Note 7"});

        auto renamed = store.getNote(QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-000000000007")))
                           .value()
                           .value();
        renamed.title = QStringLiteral("Renamed here");
        QVERIFY(store.updateNote(renamed).ok());
        // Many hits first, which read the listed notes again; then a few from them.
        QCOMPARE(titlesOf("common").count("Renamed here"), 1);
        QCOMPARE(titlesOf("rare"), QStringList{"Renamed here"});

        // Goes around the store, which gets no call telling it that the rows changed and has to
        // notice by itself.
        execute(path, {"UPDATE notes SET title = 'Renamed elsewhere' WHERE title = 'Renamed here';",
                       "DELETE FROM notes WHERE title = 'Note 1';"});
        const auto common = titlesOf("common");
        QCOMPARE(common.size(), 599);
        QVERIFY(!common.contains("Note 1"));
        QCOMPARE(common.first(), QStringLiteral("Note 600"));
        QCOMPARE(common.count("Renamed elsewhere"), 1);
        QCOMPARE(titlesOf("rare"), QStringList{"Renamed elsewhere"});

        // Its time is now, later than the 2024 times of the others, so it must lead both lists.
        const auto added = makeNote("Added rare note", {}, "common rare", {}, QDateTime::currentDateTimeUtc());
        QVERIFY(store.saveNote(added).ok());
        QCOMPARE(titlesOf("common").first(), QStringLiteral("Added rare note"));
        QCOMPARE(titlesOf("rare"), QStringList({"Added rare note", "Renamed elsewhere"}));
    }

    void searchGivenUpReadsNothing() {
        auto cancel = std::make_shared<CancelFlag>();
        // Raised before the search starts, so the outcome does not depend on timing. "budget" has
        // hits in this store, so an empty success would be wrong as well.
        cancel->cancel();
        // Giving up is reported as an error, which lets a caller tell it from a search without
        // hits. Fetching excerpts reports the same text as searching does.
        const Error interrupted{"SQLiteManager", SQLITE_INTERRUPT, "SQLite error during searching notes: interrupted"};
        const auto results = m_manager->searchNotes("budget", std::nullopt, false, SearchScope{20, cancel});
        QVERIFY(!results.ok());
        QCOMPARE(results.error(), interrupted);
        const auto snippets = m_manager->snippets("budget", std::nullopt, false, {m_budget.id}, cancel);
        QVERIFY(!snippets.ok());
        QCOMPARE(snippets.error(), interrupted);
    }

    // A prefix with no word after it yet, as while typing, is no error: its
    // text is searched as typed, with the transcript or without.
    void prefixAloneSearchesItsText_data() {
        QTest::addColumn<QString>("query");
        // 1 with the transcript, 0 without, -1 left unsaid.
        QTest::addColumn<int>("includeTranscript");
        QTest::addColumn<QStringList>("expected");
        // Plan review has the word "title" in its transcript and its AI notes, so it is found with
        // the transcript or without.
        QTest::newRow("title with the transcript") << "title:" << 1
                                                   << QStringList{"Plan review"};
        QTest::newRow("title without") << "title:" << 0 << QStringList{"Plan review"};
        QTest::newRow("transcript, which includes it") << "transcript:" << -1 << QStringList{};
        // Plan review has "title" but no note has "mynotes", so the empty list shows that the
        // typed words are not treated as alternatives.
        QTest::newRow("two prefixes") << "title:  mynotes:" << 1 << QStringList{};
    }
    void prefixAloneSearchesItsText() {
        QFETCH(QString, query);
        QFETCH(int, includeTranscript);
        QFETCH(QStringList, expected);
        // Turns the three-way number into an optional: -1 becomes nullopt, 0 false and 1 true.
        const auto results = m_long->searchNotes(
            query, std::nullopt, includeTranscript < 0 ? std::nullopt : std::optional<bool>(includeTranscript == 1));
        QVERIFY2(results.ok(), qPrintable(results.ok() ? QString() : results.error().description));
        QStringList found;
        for (const auto& result : results.value())
            found.append(result.note.title);
        QCOMPARE(found, expected);
    }

    void damagedIndexIsAnError() {
        // A full-text index that cannot be read must not look like a search
        // that found nothing.
        QTemporaryDir dir;
        // A store of its own, because the damage would spoil the shared ones for the tests that
        // follow.
        const auto path = dir.filePath("damaged.sqlite");
        SQLiteManager manager(path);
        QVERIFY(manager.saveNote(makeNote("Budget planning", {}, {}, {}, QDateTime::currentDateTimeUtc())).ok());
        // FTS5 keeps its index in this shadow table. The note's own row is untouched, so only
        // reading the index can fail.
        execute(path, {"DELETE FROM notes_fts_data WHERE id > 10;"});
        const auto results = manager.searchNotes("budget", std::nullopt, false);
        QVERIFY(!results.ok());
        QCOMPARE(results.error().domain, QStringLiteral("SQLiteManager"));
        // What follows the colon is SQLite's own message, so only the store's part is compared.
        QVERIFY(results.error().description.startsWith("SQLite error during searching notes: "));
    }

    void includeTranscriptDefaultsFromTheTerms() {
        // With neither terms nor a transcript setting given, the typed prefix alone decides; the
        // next two lines show the plain word without the transcript and with it asked for.
        QCOMPARE(m_manager->searchNotes("transcript:roadmap", std::nullopt, std::nullopt).value().size(), 1);
        QCOMPARE(m_manager->searchNotes("roadmap", std::nullopt, std::nullopt).value().size(), 0);
        QCOMPARE(m_manager->searchNotes("roadmap", std::nullopt, true).value().size(), 1);
    }

    void hitsComeInTheOrderOfTheList_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("plain word") << "shared";
        QTest::newRow("prefixed word") << "mynotes:shared";
        QTest::newRow("transcript word") << "transcript:shared";
        QTest::newRow("some of the notes") << "title:even";
    }
    // Newest first; equal times in the order written, rows without a time
    // last; the same order the list gives them.
    void hitsComeInTheOrderOfTheList() {
        QFETCH(QString, query);
        QTemporaryDir dir;
        const QString path = dir.filePath("order.sqlite");
        SQLiteManager manager(path);
        const auto noon = QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC);
        // Notes 0, 2 and 4 share noon, 1 and 5 share the day before, and 3 is the newest until its
        // time is removed below.
        const QDateTime created[] = {noon, noon.addDays(-1), noon, noon.addDays(2), noon, noon.addDays(-1)};
        QStringList written;
        for (int i = 0; i < 6; ++i) {
            const auto note = makeNote(QStringLiteral("%1 note %2").arg(i % 2 ? "odd" : "even").arg(i),
                                       "shared words", {}, "shared notes", created[i]);
            QVERIFY(manager.saveNote(note).ok());
            written.append(note.id.toString(QUuid::WithoutBraces).toUpper());
        }
        // Note 3 moves from first place to last by losing its time. Note 4 gets a lower-case id,
        // which must still be matched with its listed note.
        execute(path, {QStringLiteral("UPDATE notes SET created_at = NULL WHERE id = '%1';").arg(written.at(3)),
                       QStringLiteral("UPDATE notes SET id = lower(id) WHERE id = '%1';").arg(written.at(4))});

        const auto listing = manager.loadNoteListing();
        QVERIFY(listing.ok());
        const auto found = manager.searchNotes(query, SearchResult::parseSearchQuery(query), std::nullopt);
        QVERIFY(found.ok());
        QList<QUuid> hits;
        for (const auto& result : found.value())
            hits.append(result.id);
        // Keeps the listing's order while dropping notes that are not hits, so the comparison is
        // about order even when a query finds only some of them.
        QList<QUuid> listed;
        for (const auto& note : listing.value()) {
            if (hits.contains(note.id))
                listed.append(note.id);
        }
        QCOMPARE(hits, listed);
        // Noon in the order written (0, 2, 4), then the day before (1, 5), then the note without a
        // time (3).
        const QStringList expectedOrder{written.at(0), written.at(2), written.at(4), written.at(1), written.at(5),
                                        written.at(3)};
        QStringList order;
        for (const auto& id : hits)
            order.append(id.toString(QUuid::WithoutBraces).toUpper());
        QStringList expected;
        for (const auto& id : expectedOrder) {
            // "title:even" finds 0, 2 and 4 only, so the expected order is cut down to the hits.
            if (order.contains(id))
                expected.append(id);
        }
        QCOMPARE(order, expected);
        // The expected list was filtered by the hits, so a missing hit would vanish from both
        // sides; the count catches that.
        QCOMPARE(order.size(), query.startsWith("title:") ? 3 : 6);
    }

    // Changes the shared notes for good, so tests that count on four notes or on "Standup" must
    // run before it.
    void searchFollowsRenamesAndDeletes() {
        auto renamed = m_transcriptOnly;
        renamed.title = QStringLiteral("Daily check-in");
        QVERIFY(m_manager->updateNote(renamed).ok());
        // The old title's words must leave the index along with the rename.
        QCOMPARE(titles("standup"), QStringList{});
        // The hyphen separates words, so "check" finds "check-in".
        QCOMPARE(titles("check"), QStringList{"Daily check-in"});

        QVERIFY(m_manager->deleteNote(m_budget.id).ok());
        QCOMPARE(titles("budget"), QStringList{"Hiring sync"});
        // Checks the index in the file itself, since entries left behind by the rename or the
        // delete might not show up in these few searches.
        QCOMPARE(fullTextIntegrity(m_dir.filePath("notes.sqlite")), QStringLiteral("ok"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include must follow because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_SQLiteSearch)
#include "tst_SQLiteSearch.moc"
