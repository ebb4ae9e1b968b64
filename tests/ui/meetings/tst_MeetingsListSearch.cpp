/*
 * Follows a search from typed text to hits: the text waits for a pause or is submitted, is
 * normalised, becomes the model's query, and the store answers with hits whose excerpts are asked
 * for once they are on screen. Bed joins a stored set of notes, a manual clock and a log of the
 * queries. Two kinds of waiting meet here: pauses end when a test advances the clock, while the
 * store's answers need the event loop, hence the QTRY macros and drain().
 */
#include "MeetingsStoreBed.h"
#include "support/ManualClock.h"

#include "ui/meetings/MeetingsListSearch.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

// The meetings list's search without its widgets: on a real notes file, with
// the debounce on a clock the test moves and the hits on screen given by the test.
class tst_MeetingsListSearch : public QObject {
    Q_OBJECT

    // The search over the model, with the hits on screen the test gives.
    struct Bed : MeetingsStoreBed {
        explicit Bed(const QStringList& titles) : MeetingsStoreBed(titles) {
            // The callback reads onScreen through this at the time of the call, so a test may fill
            // the list later, but a Bed must stay where it was built.
            search = std::make_unique<MeetingsListSearch>(*model, [this] { return onScreen; }, clock.timers());
            searched = model->searchQuery.subscribe([this](const QString& query) {
                queries.append(QStringLiteral("%1@%2").arg(query).arg(clock.now().count()));
            });
            // Drops whatever subscribing itself logged, so that the log starts with the test's
            // first query.
            queries.clear();
        }
        // onScreen is declared after search and would be destroyed before it, so the search, whose
        // callback reads it, goes first.
        ~Bed() { search.reset(); }
        // The store's queue has run whatever was asked of it, and its answers arrived.
        void drain() {
            store.manager().checkIntegrity();
            // Has to follow the store's work: run before it, this would find no answers to
            // deliver.
            QCoreApplication::processEvents();
        }
        QStringList hitTitles() const {
            QStringList titles;
            for (const auto& hit : model->searchResults.value())
                titles.append(hit.note.title);
            return titles;
        }

        ManualClock clock;
        std::unique_ptr<MeetingsListSearch> search;
        QList<QUuid> onScreen;
        // Every query put in force, with the clock's time then.
        QStringList queries;
        // Declared after queries, which its callback appends to, so it is destroyed before the
        // log.
        Subscription searched;
    };

private slots:
    void normalizedQuery_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("query");
        QTest::newRow("trimmed") << "  budget  " << "budget";
        QTest::newRow("prefix kept") << "title: budget" << "title: budget";
        QTest::newRow("prefix alone") << "title:" << "";
        // Prefixes followed by nothing but blanks count as no text at all, which means no search.
        QTest::newRow("prefixes without text") << "title:   mynotes:" << "";
        QTest::newRow("blanks") << "   \n " << "";
        QTest::newRow("quoted") << "transcript: \"next steps\"" << "transcript: \"next steps\"";
    }
    void normalizedQuery() {
        QFETCH(QString, typed);
        QFETCH(QString, query);
        QCOMPARE(MeetingsListSearch::normalizedSearchQuery(typed), query);
    }

    // Steps: "=<text>" sets the typed text, a number moves the clock that many ms.
    void typingSearchesAfterThePause_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("searched");
        // The last change comes at 60 ms, so its 300 ms pause ends at 360. The earlier pauses end
        // at 300, 320 and 340, find the text changed and search nothing.
        QTest::newRow("a burst searches once, after the last change")
            << QStringList{"=b", "20", "=bu", "20", "=bud", "20", "=budget ", "2000"} << QStringList{"budget@360"};
        QTest::newRow("a pause between words searches each")
            << QStringList{"=team", "400", "=team lunch", "2000"} << QStringList{"team@300", "team lunch@700"};
        // A change does not cancel the pause before it. The one from 0 ends at 300 with "a" typed
        // again and searches, the one for "ab" ends at 400 without a match, and the change back at
        // 200 searches at 500.
        QTest::newRow("changed back within the pause")
            << QStringList{"=a", "100", "=ab", "100", "=a", "2000"} << QStringList{"a@300", "a@500"};
        // Setting the same text at 100 ms starts no new pause, or a second search would follow at
        // 400.
        QTest::newRow("an unchanged text is no change")
            << QStringList{"=a", "100", "=a", "2000"} << QStringList{"a@300"};
        QTest::newRow("a prefix alone shows everything") << QStringList{"=title:", "2000"} << QStringList{"@300"};
        // Emptying the text waits for the pause like other typing: cleared at 1000, in force at
        // 1300.
        QTest::newRow("cleared") << QStringList{"=lunch", "1000", "=", "2000"} << QStringList{"lunch@300", "@1300"};
    }
    void typingSearchesAfterThePause() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, searched);
        Bed bed({"Budget review", "Team lunch"});
        QString typed;
        for (const auto& step : steps) {
            if (step.startsWith(QLatin1Char('='))) {
                // A bare "=" leaves an empty string, which is how a step clears the text.
                typed = step.mid(1);
                bed.search->setSearchText(typed);
            } else {
                bed.clock.advance(std::chrono::milliseconds(step.toInt()));
            }
        }
        QCOMPARE(bed.queries, searched);
        // What was typed stays as typed.
        QCOMPARE(bed.search->searchText(), typed);
    }

    void returnSearchesAtOnceAndThePauseRepeatsIt() {
        Bed bed({"Budget review", "Team lunch"});
        bed.search->setSearchText(QStringLiteral(" lunch"));
        bed.clock.advance(100ms);
        bed.search->submitSearch();
        QCoreApplication::processEvents();
        QCOMPARE(bed.queries, QStringList({"lunch@100"}));
        // Submitting leaves the pause begun at 0 running, so it ends at 300 and puts the same
        // query in force again.
        bed.clock.advance(2s);
        QCOMPARE(bed.queries, QStringList({"lunch@100", "lunch@300"}));
        QTRY_COMPARE(bed.hitTitles(), QStringList({"Team lunch"}));
    }

    void theTextFollowsAQuerySetElsewhere() {
        Bed bed({"Alpha", "Beta"});
        QSignalSpy announced(bed.search.get(), &MeetingsListSearch::searchTextChanged);
        bed.model->search(QStringLiteral("beta"));
        QCOMPARE(bed.search->searchText(), QStringLiteral("beta"));
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("beta"));
        // A query that is the typed text normalised leaves the text as typed.
        bed.search->setSearchText(QStringLiteral("  alpha "));
        bed.model->search(QStringLiteral("alpha"));
        QCOMPARE(bed.search->searchText(), QStringLiteral("  alpha "));
        bed.model->search(QString());
        QCOMPARE(bed.search->searchText(), QString());
        // The three are "beta", the typed "  alpha " and the clearing. The matching query "alpha"
        // announced nothing.
        QCOMPARE(announced.size(), 3);
    }

    void hitsFollowChangesOfTheStoredNotes() {
        Bed bed({"Budget a", "Budget b", "Team"});
        QTRY_VERIFY(bed.model->hasLoadedInitialData.value());
        bed.model->search(QStringLiteral("budget"));
        QTRY_VERIFY(!bed.model->isSearching.value());
        QCOMPARE(bed.hitTitles(), QStringList({"Budget a", "Budget b"}));
        bed.model->deleteMeetings({bed.id("Budget a")}, std::nullopt);
        // No new search was called for: the deletion alone makes the query in force run again.
        QTRY_COMPARE(bed.hitTitles(), QStringList({"Budget b"}));
        QCOMPARE(bed.model->searchQuery.value(), QStringLiteral("budget"));

        // Without a search in force a change searches nothing.
        bed.model->search(QString());
        int searches = 0;
        auto counting = bed.model->isSearching.subscribe([&searches](bool searching) { searches += searching; });
        // Forgets the value delivered on subscribing, so that just the searches after this point
        // count.
        searches = 0;
        bed.model->deleteMeetings({bed.id("Team")}, std::nullopt);
        QTRY_COMPARE(bed.model->meetings.value().size(), 1);
        // Gives a search wrongly started by the deletion a chance to show up before the count is
        // read.
        QCoreApplication::processEvents();
        QCOMPARE(searches, 0);
    }

    void eachHitOnScreenAsksForItsExcerptsOnce() {
        QStringList titles;
        for (int i = 0; i < DatabaseNotifier::snippetRowsAtOnce + 5; ++i)
            titles.append(QStringLiteral("Meeting %1").arg(i));
        Bed bed(titles);
        QTRY_VERIFY(bed.model->hasLoadedInitialData.value());
        bed.model->search(QStringLiteral("transcript:transcript"));
        QTRY_VERIFY(!bed.model->isSearching.value());
        for (const auto& hit : bed.model->searchResults.value())
            if (hit.snippetsPending)
                bed.onScreen.append(hit.note.id);
        // The first snippetRowsAtOnce hits came with their excerpts, which leaves five pending.
        // The query has to match every title for this to hold.
        QCOMPARE(bed.onScreen.size(), 5);
        // The excerpts cannot be made: each failed ask is one error.
        StoreFixtures::execute(bed.store.path(), {"DROP TABLE notes_fts;"});
        int errors = 0;
        auto counting = bed.store.notifier().error.subscribe(
            [&errors](const std::optional<Error>& error) { errors += error.has_value(); });
        errors = 0;
        bed.search->loadShownSnippets();
        bed.drain();
        QTRY_COMPARE(errors, 1);
        // The same five ids are still on screen and still pending, but they were asked for
        // already, so no second error comes.
        bed.search->loadShownSnippets();
        bed.drain();
        QCOMPARE(errors, 1);

        // Nothing is asked while a search runs; a new search asks afresh.
        bed.model->isSearching = true;
        bed.search->loadShownSnippets();
        bed.drain();
        QCOMPARE(errors, 1);
        // Going to true and back by hand is enough to forget the earlier asks: the hits are
        // unchanged, yet the same ids are asked for again and fail a second time.
        bed.model->isSearching = false;
        bed.search->loadShownSnippets();
        bed.drain();
        QTRY_COMPARE(errors, 2);
        // Without a search in force nothing is asked, whatever is on screen.
        bed.model->search(QString());
        // onScreen still holds the five ids, so it is the empty query that stops the ask.
        bed.search->loadShownSnippets();
        bed.drain();
        QCOMPARE(errors, 2);
    }
};

// Runs on a QCoreApplication without a GUI, so no widget may be created in these tests.
QTEST_GUILESS_MAIN(tst_MeetingsListSearch)
#include "tst_MeetingsListSearch.moc"
