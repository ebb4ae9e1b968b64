/*
 * Tests the database notifier against real SQLite files: what it publishes to subscribers, what it
 * leaves in the file, and in which order. Before a test runs, a store is seeded with two notes and
 * opened, and its first load is awaited, so a test starts from a known list. Tests then act
 * through the notifier and compare its published values with the file, read through the manager or
 * a separate connection. Work runs on a database queue and its outcome is published on the test's
 * thread, so a test has to wait for pending work or spin the event loop before it checks. Some
 * tests replace the store with one on a large file, which they damage before or after opening.
 */
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/OpenProblem.h"
#include "store/SQLiteManager.h"

#include "StoreFixtures.h"
#include "TestStore.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryHome.h"

#include <QTest>

#include <sqlite3.h>

#include <random>

using namespace StoreFixtures;

namespace {

// Every field of every note, in list order.
QStringList everything(const QList<Note>& notes) {
    QStringList rows;
    for (const auto& note : notes)
        rows.append(storedFields(note));
    return rows;
}

// Takes its note by value, so the caller's copy keeps its texts. The fields not cleared here still
// count when a listed note is compared with its row in the file.
Note withoutTexts(Note note) {
    note.rawTranscript.clear();
    note.formattedNotes.clear();
    note.userNotes.clear();
    note.structuredTranscript.clear();
    note.aiConversation.clear();
    return note;
}

// Keeps the order of the list, so comparing the result with expected titles checks the sorting as
// well as the content.
QStringList titlesOf(const QList<Note>& notes) {
    QStringList titles;
    for (const auto& note : notes)
        titles.append(note.title);
    return titles;
}

QStringList titlesOf(const QList<SearchResult>& results) {
    QStringList titles;
    for (const auto& result : results)
        titles.append(result.note.title);
    return titles;
}

} // namespace

// Qt Test runs the private slots as tests, except init, cleanup and the slots ending in _data,
// which supply the rows for the test of the same name.
class tst_DatabaseNotifier : public QObject {
    Q_OBJECT
private:
    // Declared before the store, so it is constructed first and destroyed last.
    TemporaryHome m_home;
    std::unique_ptr<TestStore> m_store;
    // Set by a test that must watch a notifier from its construction. It is built on the store's
    // manager, so it has to be destroyed before the store.
    std::unique_ptr<DatabaseNotifier> m_secondNotifier;
    // Taken once, when the test object is constructed, and shared by the tests. It carries
    // milliseconds while the file keeps whole seconds, which matters wherever a creation time is
    // read back.
    QDateTime m_now = QDateTime::currentDateTimeUtc();

    QString path() const { return m_store->path(); }
    // Returns a reference into whichever object is current, so one obtained before m_store or
    // m_secondNotifier is replaced must not be used afterwards.
    DatabaseNotifier& notifier() { return m_secondNotifier ? *m_secondNotifier : m_store->notifier(); }

private slots:
    // Runs before each test function and again before each data row, so changes made to the store
    // by one row do not reach the next.
    void init() {
        m_store = std::make_unique<TestStore>();
        {
            // The seeding connection lives in its own scope and is destroyed before the store
            // opens the same file.
            SQLiteManager seed(path());
            // Alpha is two days old and Beta one, so the newest-first list reads Beta review,
            // Alpha kickoff. Many tests below rely on that order and on the count of two.
            QVERIFY(seed.saveNote(makeNote("Alpha kickoff", {}, {}, {}, m_now.addDays(-2))).ok());
            QVERIFY(seed.saveNote(makeNote("Beta review", {}, {}, {}, m_now.addDays(-1))).ok());
        }
        m_store->openWithNotifier();
        // Publishing needs the event loop, which this macro spins until the condition holds or its
        // timeout fails the test. Without the wait a test could start on an empty list.
        QTRY_VERIFY(notifier().hasLoadedData.value());
    }
    // The second notifier goes first because it uses the manager that belongs to the store.
    void cleanup() {
        m_secondNotifier.reset();
        m_store.reset();
    }

    // A large file with a damaged page, or an index out of step with its
    // table, behind a sound header and schema.
    void damageIsToldAfterTheListingAndNeverWritten_data() {
        QTest::addColumn<bool>("page");
        QTest::newRow("a damaged page") << true;
        QTest::newRow("an index out of step with its table") << false;
    }
    // The file is damaged before it is opened, so the check at start is what finds the problem.
    // The writes that follow must be refused and leave the file as it was.
    void damageIsToldAfterTheListingAndNeverWritten() {
        QFETCH(bool, page);
        // Replaces the store that init opened. The new one is not opened until the file has been
        // filled and damaged.
        m_store = std::make_unique<TestStore>();
        const auto ids = createLargeDatabase(path(), 700);
        if (page)
            damageNewestNotesPage(path());
        else
            putListingIndexOutOfStep(path());
        // Taken after the damage and before opening, so the comparison at the end covers the load,
        // the check and both refused writes.
        const auto before = fileContents(path());
        m_store->openWithNotifier();
        // Stays empty until a problem is published, then records whether the list had already been
        // loaded at that moment. Subscribing also delivers the current value, which is why the
        // callback skips an empty problem.
        std::optional<bool> listedFirst;
        const auto told = notifier().openProblem.subscribe([&](const std::optional<Error>& problem) {
            if (problem)
                listedFirst = notifier().hasLoadedData.value();
        });
        QTRY_VERIFY(listedFirst.has_value());
        QVERIFY(*listedFirst);
        // The large file holds one note more than the ids returned for it. The whole list is shown
        // despite the damage.
        QCOMPARE(notifier().notes.value().size(), ids.size() + 1);
        QCOMPARE(notifier().openProblem().value(), OpenProblem::damaged(path()));
        QCOMPARE(saveAndWait(notifier(), makeNote("After the check")).error().code, SQLITE_CORRUPT);
        QCOMPARE(deleteAndWait(notifier(), {ids.first()}).error().code, SQLITE_CORRUPT);
        // The refused writes must leave the reported problem in place.
        QCOMPARE(notifier().openProblem().value(), OpenProblem::damaged(path()));
        // The bytes are read once the queue has run, so a write still waiting there could not slip
        // past the comparison.
        m_store->manager().waitForQueue();
        QCOMPARE(fileContents(path()), before);
    }

    // Damage the check at start did not see, met by a write.
    void writeRefusedAsDamagedIsToldAsTheFilesProblem() {
        m_store = std::make_unique<TestStore>();
        createLargeDatabase(path(), 700);
        m_store->openWithNotifier();
        QTRY_VERIFY(notifier().hasLoadedData.value());
        // Lets the check at start finish on the sound file. If the page were damaged earlier, that
        // check could find it and the write would no longer be what reveals the damage.
        m_store->manager().waitForQueue();
        QCOMPARE(notifier().openProblem(), std::nullopt);
        damageNewestNotesPage(path());
        const auto saved = saveAndWait(notifier(), makeNote("New meeting"));
        QCOMPARE(saved.error().code, SQLITE_CORRUPT);
        // A write that meets damage publishes twice: its own error, and the problem of the file as
        // a whole.
        QCOMPARE(notifier().error().value(), saved.error());
        QCOMPARE(notifier().openProblem().value(), OpenProblem::damaged(path()));
    }

    // A write whose caller tells its failure itself is told once: the store
    // does not publish the failure too, unless it means the file is damaged.
    void aFailureTheCallerTellsIsPublishedOnlyAsDamage_data() {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("a refused update") << false;
        QTest::newRow("a damaged page") << true;
    }
    void aFailureTheCallerTellsIsPublishedOnlyAsDamage() {
        QFETCH(bool, damaged);
        // Read from the small store. The damaged row replaces both the store and this id.
        QUuid id = notifier().notes.value().first().id;
        if (damaged) {
            m_store = std::make_unique<TestStore>();
            id = createLargeDatabase(path(), 700).last();
            m_store->openWithNotifier();
            QTRY_VERIFY(notifier().hasLoadedData.value());
            // As above, the start check has to be over before the page is damaged, so that the
            // update is the first to meet it.
            m_store->manager().waitForQueue();
            damageNewestNotesPage(path());
        } else {
            // The trigger aborts updates of the notes table while the file stays sound, which
            // gives an ordinary write failure to set against the damaged one.
            execute(path(), {"CREATE TRIGGER refuse BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'no'); END;"});
        }
        // Empty until the completion runs, so waiting for it to hold something is waiting for the
        // write to be answered.
        std::optional<Result<void>> answer;
        // The last argument says that the caller tells the failure itself. The completion gets the
        // failure in both rows, but the shared error may be set just for the damaged one.
        notifier().changeNote(
            id, [](Note& note) { note.userNotes = QStringLiteral("changed"); },
            [&](const Result<void>& changed) { answer = changed; }, true);
        QTRY_VERIFY(answer);
        QVERIFY(!answer->ok());
        QCOMPARE(notifier().error().has_value(), damaged);
    }

    // Subscribing delivers the current value at once, which gives the first three events: an empty
    // list, not loaded, loading. The rest arrive when the event loop runs. The list comes before
    // either flag changes, so whoever reacts to a flag already finds the notes.
    void firstLoadPublishesNotesBeforeTheFlags() {
        // Built on a manager that is already open. From here on notifier() returns this one, whose
        // first load has not been published yet.
        m_secondNotifier = std::make_unique<DatabaseNotifier>(m_store->manager());
        QStringList events;
        auto notes = notifier().notes.subscribe([&](const QList<Note>& v) { events << "notes " + titlesOf(v).join(','); });
        auto loaded = notifier().hasLoadedData.subscribe([&](bool v) { events << QStringLiteral("loaded %1").arg(v); });
        auto loading = notifier().isLoading.subscribe([&](bool v) { events << QStringLiteral("loading %1").arg(v); });
        QTRY_VERIFY(notifier().hasLoadedData.value());
        // The load starts with the notifier and runs on the database queue.
        QCOMPARE(events, (QStringList{"notes ", "loaded 0", "loading 1", "notes Beta review,Alpha kickoff", "loaded 1",
                                      "loading 0"}));
    }

    // A plain load is dropped while another is under way, and a forced one runs regardless.
    // Deliveries of the list tell how many loads were carried out.
    void loadDuringALoadOnlyRunsWhenForced() {
        int deliveries = 0;
        auto notes = notifier().notes.subscribe([&](const QList<Note>&) { ++deliveries; });
        notifier().loadNotes(false);
        // The load runs on the database queue; until it is published the list is loading.
        QVERIFY(notifier().isLoading.value());
        notifier().loadNotes(false);
        notifier().waitForPendingWrites();
        // One delivery came from subscribing and one from the first load; the second call added
        // none.
        QCOMPARE(deliveries, 2);
        QVERIFY(!notifier().isLoading.value());

        notifier().loadNotes(false);
        notifier().loadNotes(true);
        QVERIFY(notifier().isLoading.value());
        notifier().waitForPendingWrites();
        // Two more than before: the plain load and the forced load that was asked for while it
        // ran.
        QCOMPARE(deliveries, 4);
        QVERIFY(!notifier().isLoading.value());
    }

    // The list reads what it shows: no texts, the display title from the AI
    // notes' heading, and the note's texts when asked for by id.
    void loadListsNotesWithoutTheirTexts() {
        // The AI notes start with an empty line, so the heading has to be found past it for the
        // display title.
        auto note = makeNote("Delta standup", "the whole transcript", "\n# Delta, summarised\nbody", "mine",
                             m_now);
        note.totalMeetingTime = 125;
        note.recordingPath = QStringLiteral("/rec/delta");
        // Saved through the manager, past the notifier, so the note reaches the list by a read of
        // the file and not as a published write.
        QVERIFY(m_store->manager().saveNote(note).ok());
        const Note listed = *listedAfresh(notifier(), note.id);
        QVERIFY(!listed.textsLoaded);
        QCOMPARE(listed.title, note.title);
        QCOMPARE(listed.displayTitle(), QStringLiteral("Delta, summarised"));
        QCOMPARE(listed.totalMeetingTime, 125.0);
        // The list does not carry the recording path, although the row was saved with one.
        QVERIFY(listed.recordingPath.isEmpty());
        // Whole seconds are stored, so the expected time drops the milliseconds: a note made at
        // 10:00:00.437 is listed at 10:00:00.000.
        QCOMPARE(listed.createdAt, m_now.addMSecs(-m_now.time().msec()));
        QVERIFY(listed.rawTranscript.isEmpty() && listed.formattedNotes.isEmpty() && listed.userNotes.isEmpty());

        // The texts come from the queue and are put into the published list, so the note has to be
        // read from there again; the copy taken above does not change.
        notifier().loadTexts(note.id);
        notifier().waitForPendingWrites();
        const Note full = notifier().notes.value().first();
        QVERIFY(full.textsLoaded);
        QCOMPARE(full.rawTranscript, note.rawTranscript);
        QCOMPARE(full.formattedNotes, note.formattedNotes);
        QCOMPARE(full.userNotes, note.userNotes);
        // Filling in the texts replaces the note where it stands, without moving it or touching
        // its neighbours.
        QCOMPARE(titlesOf(notifier().notes.value()), (QStringList{"Delta standup", "Beta review", "Alpha kickoff"}));
    }

    // A listed note handed back to the writer, as the list's rename does,
    // changes what it carries and never empties the texts it lacks.
    void updateOfAListedNoteKeepsItsTexts() {
        auto note = makeNote("Epsilon", "spoken words", "# AI heading", "typed words", m_now);
        QVERIFY(m_store->manager().saveNote(note).ok());
        Note listed = *listedAfresh(notifier(), note.id);
        QVERIFY(!listed.textsLoaded);
        listed.title = QStringLiteral("Epsilon renamed");
        listed.updatedAt = m_now.addSecs(5);
        QVERIFY(updateAndWait(notifier(), listed));
        // Read through the manager, which returns the texts too, so the check is against the
        // stored row and not the published copy.
        const auto stored = m_store->manager().loadNotes().value().first();
        QCOMPARE(stored.title, QStringLiteral("Epsilon renamed"));
        QCOMPARE(stored.rawTranscript, note.rawTranscript);
        QCOMPARE(stored.formattedNotes, note.formattedNotes);
        QCOMPARE(stored.userNotes, note.userNotes);
        QCOMPARE(stored.structuredTranscript, note.structuredTranscript);
        QCOMPARE(stored.aiConversation, note.aiConversation);
        // The search index is kept beside the notes table. An update that indexed the empty texts
        // of the listed copy would lose this match even with the row itself intact.
        QCOMPARE(column(path(), "SELECT raw_transcript FROM notes_fts WHERE notes_fts MATCH 'spoken';"),
                 QStringList{"spoken words"});
        // The published copy is the row as written, texts and all.
        QVERIFY(notifier().notes.value().first().textsLoaded);
        QCOMPARE(notifier().notes.value().first().userNotes, note.userNotes);

        // A listed note cannot be inserted: its texts would be stored empty.
        listed.id = QUuid::createUuid();
        const auto refused = saveAndWait(notifier(), listed);
        QVERIFY(!refused);
        QCOMPARE(refused.error(), SQLiteManager::textsNotLoadedError());
        // The two seeded notes and Epsilon; the refused insert left no row behind.
        QCOMPARE(column(path(), "SELECT count(*) FROM notes;"), QStringList{"3"});
    }

    void failingLoadKeepsTheNotes_data() {
        QTest::addColumn<bool>("force");
        // The expected values of isLoading, beginning with the one delivered on subscribing. A
        // forced load does not raise the flag, so its row holds just that first false.
        QTest::addColumn<QList<bool>>("loadingFlags");
        QTest::newRow("forced") << true << QList<bool>{false};
        QTest::newRow("not forced") << false << QList<bool>{false, true, false};
    }
    void failingLoadKeepsTheNotes() {
        QFETCH(bool, force);
        QFETCH(QList<bool>, loadingFlags);
        // Dropped through the file and not the notifier. This counts as a change made elsewhere,
        // so the plain load also reads the file and fails.
        execute(path(), {"DROP TABLE notes;"});
        QList<bool> loading;
        auto flag = notifier().isLoading.subscribe([&](bool v) { loading << v; });
        notifier().loadNotes(force);
        notifier().waitForPendingWrites();
        QCOMPARE(loading, loadingFlags);
        QVERIFY(notifier().error.value());
        QCOMPARE(notifier().error.value()->domain, QStringLiteral("SQLiteManager"));
        QVERIFY(notifier().error.value()->description.startsWith("SQLite error during "));
        // A failed load sets the error but leaves the last good list and the loaded flag as they
        // were.
        QCOMPARE(titlesOf(notifier().notes.value()), (QStringList{"Beta review", "Alpha kickoff"}));
        QVERIFY(notifier().hasLoadedData.value());
    }

    void loadKeepsTheDatabaseOrderForEqualTimes() {
        // Enough ties that a sort which does not keep the order of equal keys shows it.
        for (int i = 0; i < 40; ++i) {
            // 7 and 40 have no common factor, so the numbers 0 to 39 each come up once but out of
            // sequence: 0, 7, 14, 21, 28, 35, 2 and so on. The order of the titles therefore
            // differs from the order of insertion.
            const auto tie = makeNote(QStringLiteral("Tie %1").arg((i * 7) % 40), {}, {}, {}, m_now);
            QVERIFY(m_store->manager().saveNote(tie).ok());
        }
        const auto fromDatabase = m_store->manager().loadNotes();
        QVERIFY(fromDatabase.ok());
        notifier().loadNotes(false);
        notifier().waitForPendingWrites();
        QCOMPARE(titlesOf(notifier().notes.value()), titlesOf(fromDatabase.value()));
        // The 40 ties are newer than the seeded notes and take places 0 to 39, which leaves the
        // two seeded notes at the end.
        QCOMPARE(titlesOf(notifier().notes.value()).mid(40), (QStringList{"Beta review", "Alpha kickoff"}));
    }

    void saveKeepsOneNotePerIdNewestFirst() {
        auto first = makeNote("Same time A", {}, {}, {}, m_now);
        auto second = makeNote("Same time B", {}, {}, {}, m_now);
        QVERIFY(saveAndWait(notifier(), first, false));
        QVERIFY(saveAndWait(notifier(), second, false));
        // With equal creation times the note saved later comes first.
        QCOMPARE(titlesOf(notifier().notes.value()).mid(0, 2), (QStringList{"Same time B", "Same time A"}));

        QVERIFY(!saveAndWait(notifier(), second, false)); // the database refuses a second row with this id
        QCOMPARE(notifier().error.value()->code, 19);
        // Two seeded and two saved. The refused save neither adds a second entry nor removes the
        // one already listed.
        QCOMPARE(notifier().notes.value().size(), 4);
    }

    void writesChangeOnlyTheirOwnNoteInTheList() {
        // Changed behind the notifier's back, so only a full load would show it.
        execute(path(),
                {"UPDATE notes SET title = 'Alpha renamed elsewhere' WHERE title = 'Alpha kickoff';"});
        QVERIFY(saveAndWait(notifier(), makeNote("Gamma planning")));
        // Loaded with its texts and at index 1, between the new Gamma and the older Alpha.
        auto beta = m_store->manager().loadNotes().value().at(1);
        QCOMPARE(beta.title, QStringLiteral("Beta review"));
        beta.userNotes = QStringLiteral("follow up");
        QVERIFY(updateAndWait(notifier(), beta));
        // Alpha still shows its old title, which proves that the save and the update published
        // their own notes without reading the file again.
        QCOMPARE(titlesOf(notifier().notes.value()),
                 (QStringList{"Gamma planning", "Beta review", "Alpha kickoff"}));
        QCOMPARE(notifier().notes.value().at(1).userNotes, QStringLiteral("follow up"));

        // Forced, so it reads the file and picks up the rename the writes passed over.
        notifier().loadNotes(true);
        notifier().waitForPendingWrites();
        QCOMPARE(titlesOf(notifier().notes.value()),
                 (QStringList{"Gamma planning", "Beta review", "Alpha renamed elsewhere"}));
    }

    // A load that is not forced reads the file only when something else has
    // changed it; otherwise it publishes the list as the writes left it, with
    // the texts they published, which a read would drop.
    void loadReadsTheFileOnlyWhenChangedElsewhere_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("read");
        QTest::newRow("none") << "" << false;
        QTest::newRow("by another program") << "program" << true;
        QTest::newRow("by the manager, past the notifier") << "manager" << true;
        QTest::newRow("a save beside a note of the same second") << "same second" << true;
    }
    void loadReadsTheFileOnlyWhenChangedElsewhere() {
        QFETCH(QString, change);
        QFETCH(bool, read);
        // Saved through the notifier, so it is published with its texts. Those texts serve as the
        // probe: a read of the file replaces the note with one that lacks them.
        const auto gamma = makeNote("Gamma", "spoken", {}, "typed", m_now);
        QVERIFY(saveAndWait(notifier(), gamma));
        if (change == QLatin1String("program"))
            execute(path(), {"UPDATE notes SET title = 'Alpha renamed elsewhere' WHERE title = 'Alpha kickoff';"});
        else if (change == QLatin1String("manager"))
            QVERIFY(m_store->manager().saveNote(makeNote("Delta", {}, {}, {}, m_now.addDays(-3))).ok());
        else if (change == QLatin1String("same second"))
            QVERIFY(saveAndWait(notifier(), makeNote("Gamma twin", {}, {}, {}, m_now), false));
        notifier().loadNotes(false);
        notifier().waitForPendingWrites();
        // The titles must agree with the file whether or not it was read, so skipping the read may
        // not leave the list stale.
        QCOMPARE(titlesOf(notifier().notes.value()), titlesOf(m_store->manager().loadNotes().value()));
        // In the rows that read the file, this has to match gamma with a listed copy that no
        // longer has its texts.
        const auto listed = std::find(notifier().notes.value().cbegin(), notifier().notes.value().cend(), gamma);
        QVERIFY(listed != notifier().notes.value().cend());
        QCOMPARE(listed->textsLoaded, !read);
    }

    // Mixes saves, updates, deletes and loads, and after each step compares the published list
    // with what a fresh read of the file gives.
    void listMatchesAFullLoadAfterRandomWrites() {
        // A fixed seed repeats the same steps on each run with the same standard library, so a
        // failure can be reproduced.
        std::mt19937 random(20240519);
        // Gives 0 to bound - 1, so the bound must be at least 1. The picks from the list meet this
        // because a step that finds fewer than three notes saves instead.
        const auto below = [&](qsizetype bound) {
            return std::uniform_int_distribution<qsizetype>(0, bound - 1)(random);
        };
        // Few creation times, so many notes share one second.
        const auto someTime = [&] { return m_now.addSecs(-below(4)); };
        // A connection of its own, so the expected rows do not depend on the manager under test.
        SQLiteManager file(path());
        for (int step = 0; step < 120; ++step) {
            const auto published = notifier().notes.value();
            // Out of ten values, 0 to 3 save, 4 to 6 update, 7 and 8 delete one note, and 9
            // deletes one note together with an unknown id.
            const auto kind = below(10);
            if (kind < 4 || published.size() < 3) {
                auto note = makeNote(QStringLiteral("Saved %1").arg(step), "words", {}, {}, someTime());
                note.createdAt = note.createdAt.addMSecs(250); // the file keeps whole seconds
                note.totalMeetingTime = step;
                QVERIFY(saveAndWait(notifier(), note));
            } else if (kind < 7) {
                // The picked note may lack its texts, after a load, or have them, after a write.
                // Both kinds are handed back to the writer, and the file decides what the result
                // should be.
                auto note = published.at(below(published.size()));
                note.title += QStringLiteral(" edited");
                note.userNotes = QString();
                note.structuredTranscript = QStringLiteral("[{\"step\":%1}]").arg(step);
                note.aiConversation = QString();
                note.createdAt = someTime(); // an update never moves a note
                note.updatedAt = m_now.addMSecs(step);
                QVERIFY(updateAndWait(notifier(), note));
            } else if (kind < 9) {
                deleteAndWait(notifier(), {published.at(below(published.size())).id});
            } else {
                // One id the file does not hold: the list is taken from the file.
                deleteAndWait(notifier(), {published.at(below(published.size())).id, QUuid::createUuid()});
            }
            // A load between the writes reads only what they did not publish.
            if (step % 5 == 4) {
                // Runs at steps 4, 9, 14 and so on to 119, 24 times in all.
                notifier().loadNotes(false);
                notifier().waitForPendingWrites();
            }
            // A listed note is the file's row without its texts, a written one the whole row.
            auto loaded = file.loadAllNotes();
            QVERIFY(loaded.ok());
            auto& expected = loaded.value();
            // Stable, so notes of the same second keep the order in which the file returned them,
            // and the list is held to that order too.
            std::stable_sort(expected.begin(), expected.end(),
                             [](const Note& a, const Note& b) { return a.createdAt > b.createdAt; });
            const auto& listed = notifier().notes.value();
            QCOMPARE(listed.size(), expected.size());
            for (qsizetype i = 0; i < listed.size(); ++i) {
                // Compared before the texts are cleared below, since the expected title may come
                // from the heading of the AI notes.
                QCOMPARE(listed.at(i).displayTitle(), expected.at(i).displayTitle());
                if (!listed.at(i).textsLoaded)
                    expected[i] = withoutTexts(expected.at(i));
            }
            QCOMPARE(everything(listed), everything(expected));
        }
    }

    // The one writer: writes return at once, land in the order queued (a later
    // write of a row is never overwritten by an earlier one) and publish in
    // that order, through the event loop or when waited for.
    void writesLandAndPublishInTheOrderQueued_data() {
        QTest::addColumn<bool>("waited");
        QTest::newRow("waited for") << true;
        QTest::newRow("through the event loop") << false;
    }
    void writesLandAndPublishInTheOrderQueued() {
        QFETCH(bool, waited);
        // Loaded through the manager with its texts, so the five updates carry the whole row.
        auto beta = m_store->manager().loadNotes().value().first();
        const auto alpha = notifier().notes.value().last();
        QStringList finished;
        QStringList publishedNotes;
        auto watch = notifier().notes.subscribe([&](const QList<Note>& notes) {
            if (!notes.isEmpty())
                publishedNotes.append(notes.first().userNotes);
        });
        // Removes the entry made by the value delivered on subscribing, so that just the writes
        // are counted.
        publishedNotes.clear();
        for (int i = 1; i <= 5; ++i) {
            beta.userNotes = QStringLiteral("draft %1").arg(i);
            // The completion runs after the loop has moved on, so it captures i by value. The list
            // of finished writes is captured by reference and must outlive the waiting below.
            notifier().updateNote(beta, [&finished, i](const Result<void>& written) {
                QVERIFY(written);
                finished.append(QString::number(i));
            });
        }
        notifier().deleteNote(alpha.id, [&finished](const Result<void>& deleted) {
            QVERIFY(deleted);
            finished.append(QStringLiteral("delete"));
        });
        // Nothing has been waited for yet, so the six writes queued above must still be pending.
        QVERIFY(notifier().hasPendingWrites());
        if (waited)
            notifier().waitForPendingWrites();
        else
            QTRY_VERIFY(!notifier().hasPendingWrites());
        QCOMPARE(finished, (QStringList{"1", "2", "3", "4", "5", "delete"}));
        // One publication for each of the six writes. The last is the delete of Alpha, which
        // leaves Beta first with its fifth draft.
        QCOMPARE(publishedNotes,
                 (QStringList{"draft 1", "draft 2", "draft 3", "draft 4", "draft 5", "draft 5"}));
        QCOMPARE(column(path(), "SELECT user_notes FROM notes;"), QStringList{"draft 5"});
        QCOMPARE(titlesOf(notifier().notes.value()), QStringList{"Beta review"});
    }

    // A completion that queues another write is waited for as well.
    void waitingCoversWritesQueuedByCompletions() {
        auto beta = notifier().notes.value().first();
        beta.title = QStringLiteral("First");
        // Queues the second write from inside the first one's completion. The captured copy is
        // changed there, which is why the lambda is mutable. A wait that covered just the writes
        // queued when it began would return with the title still First.
        notifier().updateNote(beta, [this, beta](const Result<void>&) mutable {
            beta.title = QStringLiteral("Second");
            notifier().updateNote(beta);
        });
        notifier().waitForPendingWrites();
        QVERIFY(!notifier().hasPendingWrites());
        QCOMPARE(notifier().notes.value().first().title, QStringLiteral("Second"));
        QCOMPARE(column(path(), "SELECT title FROM notes ORDER BY created_at DESC LIMIT 1;"),
                 QStringList{"Second"});
    }

    void updateOfANoteTheFileDoesNotHoldFails() {
        auto missing = makeNote("Missing");
        // The writer learns it; a note that is no longer stored is no error to show.
        const auto outcome = updateAndWait(notifier(), missing);
        QVERIFY(!outcome);
        QCOMPARE(outcome.error(), (Error{"DatabaseManager", 1, "Note not found"}));
        QVERIFY(!notifier().error.value());
        // The failed update did not insert the note: the two seeded rows are still the whole
        // table.
        QCOMPARE(column(path(), "SELECT count(*) FROM notes;"), QStringList{"2"});

        // A row written past the notifier is the file's, so it is updated and listed.
        auto outsider = makeNote("Outsider");
        {
            SQLiteManager other(path());
            QVERIFY(other.saveNote(outsider).ok());
        }
        outsider.title = QStringLiteral("Outsider renamed");
        // The published list does not hold this note yet. Success depends on the row in the file,
        // and the update adds the note to the list.
        QVERIFY(updateAndWait(notifier(), outsider));
        QVERIFY(!notifier().error.value());
        QVERIFY(titlesOf(notifier().notes.value()).contains("Outsider renamed"));
    }

    void deleteNotesRemembersTheFirstFailure() {
        int loads = 0;
        auto notes = notifier().notes.subscribe([&](const QList<Note>&) { ++loads; });
        notifier().deleteNotes({});
        // The one delivery is from subscribing; an empty list of ids publishes nothing.
        QCOMPARE(loads, 1);

        const auto beta = notifier().notes.value().first();
        const auto missingA = QUuid::createUuid();
        // The stored note stands between two unknown ids. The batch answers with a failure, yet
        // Beta is deleted, so a missing note does not stop the ones after it.
        QVERIFY(!deleteAndWait(notifier(), {missingA, beta.id, QUuid::createUuid()}));
        // A single further delivery for the whole batch of three.
        QCOMPARE(loads, 2);
        QCOMPARE(titlesOf(notifier().notes.value()), QStringList{"Alpha kickoff"});
        QCOMPARE(notifier().error.value()->domain, QStringLiteral("SQLiteManager"));
        QVERIFY(notifier().error.value()->description.contains("note not found"));
    }

    void emptySearchListsEveryNote() {
        // An empty query is answered before the call returns, with no event loop needed. Spaces
        // are different: they start a real search, which ends with no results.
        notifier().search(QString());
        QCOMPARE(titlesOf(notifier().searchResults.value()), (QStringList{"Beta review", "Alpha kickoff"}));
        QVERIFY(!notifier().isSearching.value());

        notifier().search("   ");
        QVERIFY(notifier().isSearching.value());
        QTRY_VERIFY(!notifier().isSearching.value());
        QCOMPARE(notifier().searchResults.value().size(), 0);
    }

    void onlyTheLatestSearchIsPublished() {
        QList<QStringList> published;
        QList<bool> searching;
        auto results = notifier().searchResults.subscribe([&](const QList<SearchResult>& v) { published << titlesOf(v); });
        auto flag = notifier().isSearching.subscribe([&](bool v) { searching << v; });
        notifier().search("alpha");
        notifier().search("beta");
        // Four flag values are due: the one on subscribing, one for each search started, and a
        // single false when the later one finishes.
        QTRY_COMPARE(searching.size(), 4);
        // Gives a late result of the first search the chance to arrive, so that it would show up
        // in the comparisons below.
        QCoreApplication::processEvents();
        QCOMPARE(searching, (QList<bool>{false, true, true, false}));
        QCOMPARE(published, (QList<QStringList>{{}, {"Beta review"}}));
    }

    void pastedAndControlCharacterQueriesSearch_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // The explicit length of 5 keeps the NUL in the query; without it the string would end
        // after beta.
        QTest::newRow("NUL") << QString::fromUtf8("beta\0", 5) << QStringList{"Beta review"};
        QTest::newRow("only a NUL") << QString::fromUtf8("\0", 1) << QStringList{};
        // The 100,000 characters after the word must neither cause an error nor narrow the result.
        QTest::newRow("a word then a pasted page") << "beta " + QString(100000, 'x') << QStringList{"Beta review"};
        // The second prefix starts at position 2011, after 11 characters and 2000 spaces. If it
        // took effect, the search would also ask for none in the user's notes and Alpha would not
        // be found.
        QTest::newRow("prefix after the first 1,000 characters")
            << "title:alpha" + QString(2000, ' ') + "mynotes:none" << QStringList{"Alpha kickoff"};
    }
    void pastedAndControlCharacterQueriesSearch() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        notifier().search(query);
        QTRY_VERIFY(!notifier().isSearching.value());
        // The error is looked into just when there is one, because dereferencing an empty optional
        // is undefined.
        QVERIFY2(!notifier().error.value(),
                 notifier().error.value() ? qPrintable(notifier().error.value()->description) : "");
        QCOMPARE(titlesOf(notifier().searchResults.value()), expected);
    }

    void laterRowsGetTheirExcerptsWhenAskedFor() {
        // Five rows beyond those that get their excerpts with the search itself.
        const auto count = DatabaseNotifier::snippetRowsAtOnce + 5;
        for (int i = 0; i < count; ++i) {
            // Each note is a second older than the one before, so there are no ties in creation
            // time. The word stands in the title and in the user's notes, which makes two excerpts
            // a row.
            const auto note = makeNote(QStringLiteral("Roadmap %1").arg(i), {}, {}, "roadmap notes", m_now.addSecs(-i));
            QVERIFY(m_store->manager().saveNote(note).ok());
        }
        int deliveries = 0;
        auto counting = notifier().searchResults.subscribe([&](const QList<SearchResult>&) { ++deliveries; });
        notifier().search("roadmap");
        QTRY_VERIFY(!notifier().isSearching.value());
        auto results = notifier().searchResults.value();
        QCOMPARE(results.size(), count);
        for (int i = 0; i < count; ++i) {
            const bool later = i >= DatabaseNotifier::snippetRowsAtOnce;
            QCOMPARE(results.at(i).snippetsPending, later);
            QCOMPARE(results.at(i).matchingSnippets.size(), later ? 0 : 2);
        }

        // Two rows still pending and one, the first, that already has its excerpts.
        const auto asked = QList<QUuid>{results.at(count - 1).id, results.at(count - 4).id, results.at(0).id};
        const int before = deliveries;
        notifier().loadSnippets(asked);
        // The excerpts asked for together arrive in one delivery.
        QTRY_COMPARE(deliveries, before + 1);
        results = notifier().searchResults.value();
        for (const auto i : {count - 1, count - 4}) {
            QVERIFY(!results.at(i).snippetsPending);
            QCOMPARE(::toString(results.at(i).matchingSnippets.at(0).source), QStringLiteral("Title"));
            QCOMPARE(results.at(i).matchingSnippets.at(1).text, QStringLiteral("roadmap notes"));
        }
        // Lies between the two rows asked for and must stay pending: excerpts are made for the ids
        // given, not for the range they span.
        QVERIFY(results.at(count - 2).snippetsPending);

        // Rows made or being made are not asked for again.
        notifier().loadSnippets(asked);
        m_store->manager().checkIntegrity(); // the queue has run whatever was asked
        QCoreApplication::processEvents();
        QCOMPARE(deliveries, before + 1);

        // A newer search drops what the older one asked for.
        notifier().loadSnippets({results.at(count - 2).id});
        notifier().search("alpha");
        QTRY_VERIFY(!notifier().isSearching.value());
        m_store->manager().checkIntegrity();
        QCoreApplication::processEvents();
        QCOMPARE(titlesOf(notifier().searchResults.value()), QStringList{"Alpha kickoff"});
        QVERIFY(!notifier().searchResults.value().first().snippetsPending);
    }

    void failedSearchListsEveryNoteAndKeepsTheError() {
        // Makes the search fail while the notes table, and with it the fallback list, stays
        // usable.
        execute(path(), {"DROP TABLE notes_fts;"});
        QStringList order;
        auto error = notifier().error.subscribe([&](const std::optional<Error>& v) { if (v) order << "error"; });
        auto results = notifier().searchResults.subscribe([&](const QList<SearchResult>&) { order << "results"; });
        auto flag = notifier().isSearching.subscribe([&](bool v) { if (!v) order << "done"; });
        // Drops the entries made by subscribing, so that the order holds just what the search
        // publishes.
        order.clear();
        notifier().search("alpha");
        QTRY_VERIFY(!notifier().isSearching.value());
        // The flag falls last, so whoever waits for the end of the search finds both the error and
        // the full list in place.
        QCOMPARE(order, (QStringList{"error", "results", "done"}));
        QVERIFY(notifier().error.value()->description.startsWith("SQLite error during preparing search statement: "));
        QCOMPARE(titlesOf(notifier().searchResults.value()), (QStringList{"Beta review", "Alpha kickoff"}));
    }
};

// Provides a main function with a core application, whose event loop the waiting macros need, and
// no GUI. The generated moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(tst_DatabaseNotifier)
#include "tst_DatabaseNotifier.moc"
