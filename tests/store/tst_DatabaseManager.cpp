/*
 * Drives DatabaseManager over a real SQLite file and compares its answers with what the file
 * holds. Synchronous calls return a Result at once; asynchronous ones get a completion from
 * Outcome, and QTRY_COMPARE runs the event loop until its count moves. Each test starts with a new
 * TestStore that is not yet open, so it can seed or damage the file first and then call open().
 * The later tests follow the check for damage: beside the queue's work, stopped half way, over
 * several kinds of damage, and in its effect on later writes.
 */
#include "store/CancelFlag.h"
#include "store/DamageCheck.h"
#include "store/DatabaseManager.h"
#include "store/OpenProblem.h"
#include "store/SQLiteManager.h"

#include "StoreFixtures.h"
#include "TestStore.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryHome.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

#include <future>

using namespace StoreFixtures;

namespace {

// Captures the one completion of an asynchronous call.
template <class T>
struct Outcome {
    // Empty until the completion has run, so tests wait for `calls` before they look inside.
    std::optional<Result<T>> result;
    // A count, not a flag, so that a completion run twice can be told from one run once.
    int calls = 0;
    bool onMainThread = false;
    // The function returned keeps a pointer to this Outcome, which must stay where it is until the
    // completion has run or been dropped.
    DatabaseManager::Completion<T> completion() {
        return [this](Result<T> value) {
            // On the main thread this body finishes before QTRY_COMPARE looks again, so a test
            // that sees `calls` at 1 also finds `result` set.
            ++calls;
            onMainThread = MainThread::isCurrent();
            result = std::move(value);
        };
    }
};

} // namespace

class tst_DatabaseManager : public QObject {
    Q_OBJECT
private:
    // Declared ahead of m_store, so it is there before the first store is made and goes after the
    // last.
    TemporaryHome m_home;
    std::unique_ptr<TestStore> m_store;
    // The receiver for completions that are meant to arrive; it lives as long as the test object,
    // so none of them is dropped for want of a context.
    QObject m_context;

    QString path() const { return m_store->path(); }
    void open() { m_store->open(); }

private slots:
    // Runs before each test function and each data row. It opens nothing, but path() already
    // works, which is what lets a test prepare the file.
    void init() { m_store = std::make_unique<TestStore>(); }
    void cleanup() { m_store.reset(); }

    void startUpSetsTheFlagRepairsAndLoads() {
        {
            // Seeds through a bare SQLiteManager, which leaves the start-up flag unset, and closes
            // it with the scope before the stack opens the same file.
            SQLiteManager seed(path());
            auto shifted = makeNote("Shifted");
            // User notes equal to the recording path are what the repair clears: "/rec/1" in both
            // fields leaves user_notes empty after the start.
            shifted.userNotes = QStringLiteral("/rec/1");
            shifted.recordingPath = QStringLiteral("/rec/1");
            QVERIFY(seed.saveNote(shifted).ok());
        }
        QVERIFY(!m_store->defaults().contains("SQLiteMigrationCompleted"));
        open();
        // Read without waiting for the queue, so the flag has to be set by the time open()
        // returns.
        QCOMPARE(m_store->defaults().boolean("SQLiteMigrationCompleted"), std::optional(true));
        // The repair follows the check for damage, which the wait sees to its end.
        m_store->manager().waitForQueue();
        QCOMPARE(column(path(), "SELECT user_notes FROM notes;"), QStringList{""});
        open();
        QCOMPARE(m_store->defaults().boolean("SQLiteMigrationCompleted"), std::optional(true));
    }

    void sqliteIsOnlyReachedThroughTheQueue() {
        open();
        QVERIFY(m_store->manager().saveNote(makeNote("queued")).ok());
        QCOMPARE(m_store->manager().loadNotes().value().size(), 1);
        QCOMPARE(m_store->manager().checkIntegrity(), QStringLiteral("ok"));

        // A call that bypasses the queue is refused instead of racing it.
        const auto bypass = m_store->sqlite().loadAllNotes();
        // The call comes from the test's own thread. It must return an error with SQLite's misuse
        // code and not touch the connection.
        QVERIFY(!bypass.ok());
        QCOMPARE(bypass.error(), (Error{"SQLiteManager", SQLITE_MISUSE,
                                        "SQLite error during preparing select statement: called outside the "
                                        "database queue"}));
        // checkIntegrity returns plain text, so here the refusal can be told only by how the
        // message begins.
        QVERIFY(m_store->sqlite().checkIntegrity().startsWith("Error preparing integrity_check: "));
    }

    void writesKeepTheListAndTheFileInStep() {
        open();
        // A day older yet saved second, so finding the other note first below shows that the list
        // goes by creation time and not by order of saving.
        const auto older = makeNote("older", {}, {}, {}, QDateTime::currentDateTimeUtc().addDays(-1));
        auto newer = makeNote("newer");
        QVERIFY(m_store->manager().saveNote(newer).ok());
        QVERIFY(m_store->manager().saveNote(older).ok());
        newer.title = QStringLiteral("newer, renamed");
        QVERIFY(m_store->manager().updateNote(newer).ok());
        const auto loaded = m_store->manager().loadNotes();
        QCOMPARE(loaded.value().size(), 2);
        QCOMPARE(loaded.value().first().title, QStringLiteral("newer, renamed"));

        QVERIFY(m_store->manager().deleteNote(older.id).ok());
        // The row is already gone, and a delete that matches nothing is an error. It carries
        // SQLiteManager's domain, whereas an update of a missing row reports DatabaseManager's.
        const auto missing = m_store->manager().deleteNote(older.id);
        QCOMPARE(missing.error().domain, QStringLiteral("SQLiteManager"));
        QCOMPARE(m_store->manager().loadNotes().value().size(), 1);
    }

    void writesHandBackTheNoteAsStored() {
        open();
        auto note = makeNote("as stored", {}, {}, {}, QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC));
        // Creation times are stored in whole seconds: 09:30:00.700 goes in, and the note handed
        // back says 09:30:00, as a later load would.
        note.createdAt = note.createdAt.addMSecs(700);
        const auto saved = m_store->manager().saveNote(note);
        QVERIFY(saved.ok());
        QCOMPARE(saved.value().createdAt, QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC));

        note.title = QStringLiteral("renamed");
        // The note now says 6 March, but the answer and the file must both still say 1 March.
        note.createdAt = note.createdAt.addDays(5); // an update keeps the stored creation time
        const auto updated = m_store->manager().updateNote(note);
        QVERIFY(updated.ok());
        QCOMPARE(updated.value().title, QStringLiteral("renamed"));
        QCOMPARE(updated.value().createdAt, saved.value().createdAt);
        QCOMPARE(m_store->manager().loadNotes().value().first().createdAt, saved.value().createdAt);
    }

    void updateOfARowTheFileLacksReportsNotFound() {
        open();
        auto missing = makeNote("never saved");
        QCOMPARE(m_store->manager().updateNote(missing).error(), (Error{"DatabaseManager", 1, "Note not found"}));
        // Still no row: a failed update must not fall back to inserting the note.
        QCOMPARE(column(path(), "SELECT count(*) FROM notes;"), QStringList{"0"});

        // The manager keeps no list: a row written elsewhere is updated like any other.
        auto outsider = makeNote("written elsewhere");
        {
            SQLiteManager other(path());
            QVERIFY(other.saveNote(outsider).ok());
        }
        outsider.title = QStringLiteral("rewritten");
        const auto updated = m_store->manager().updateNote(outsider);
        QVERIFY(updated.ok());
        QCOMPARE(updated.value().title, QStringLiteral("rewritten"));
        QCOMPARE(column(path(), "SELECT title FROM notes;"), QStringList{"rewritten"});
    }

    void getNoteReadsTheFile() {
        open();
        const auto outsider = makeNote("only in the file");
        {
            SQLiteManager other(path());
            QVERIFY(other.saveNote(outsider).ok());
        }
        // The calls are answered in the order they were made, so once `none` has its answer
        // `found` must have one too.
        Outcome<std::optional<Note>> found, none;
        m_store->manager().getNote(outsider.id, &m_context, found.completion());
        m_store->manager().getNote(QUuid::createUuid(), &m_context, none.completion());
        QTRY_COMPARE(none.calls, 1);
        QCOMPARE(found.calls, 1);
        QVERIFY(found.onMainThread);
        QCOMPARE(found.result->value()->title, QStringLiteral("only in the file"));
        // An unknown id is a success that holds no note, not an error.
        QVERIFY(none.result->ok());
        QVERIFY(!none.result->value().has_value());
    }

    void notesAreFoundByTheirRecordingFolder() {
        open();
        auto first = makeNote("first");
        first.recordingPath = QStringLiteral("/rec/first");
        auto second = makeNote("second");
        second.recordingPath = QStringLiteral("/rec/second");
        QVERIFY(m_store->manager().saveNote(first).ok());
        QVERIFY(m_store->manager().saveNote(second).ok());
        // This call takes no context object. get() blocks the thread without running its event
        // loop, so an answer posted to this thread would never arrive.
        std::promise<Result<QHash<QString, QUuid>>> answer;
        m_store->manager().queueNotesRecordedIn(
            {QStringLiteral("/rec/second"), QStringLiteral("/rec/deleted")},
            [&answer](Result<QHash<QString, QUuid>> notes) { answer.set_value(std::move(notes)); });
        const auto found = answer.get_future().get();
        QVERIFY(found.ok());
        // A folder no note was recorded in is left out of the hash, not mapped to a null id;
        // "/rec/first" is absent because it was not asked for.
        QCOMPARE(found.value(), (QHash<QString, QUuid>{{QStringLiteral("/rec/second"), second.id}}));
    }

    void updateAIConversationRewritesConversationAndTime() {
        open();
        auto note = makeNote("chat", "transcript", "ai", "mine", QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
        // A value other than the default, to show below that the narrow update leaves the other
        // columns alone.
        note.totalMeetingTime = 42;
        QVERIFY(m_store->manager().saveNote(note).ok());

        Outcome<void> stored, unknown;
        m_store->manager().updateAIConversation(note.id, "[{\"text\":\"hi\"}]", &m_context, stored.completion());
        m_store->manager().updateAIConversation(QUuid::createUuid(), "[]", &m_context, unknown.completion());
        QTRY_COMPARE(unknown.calls, 1);
        QCOMPARE(stored.calls, 1);
        QVERIFY(stored.result->ok());
        QCOMPARE(unknown.result->error(), (Error{"DatabaseManager", 1, "Note not found"}));

        const Note changed = m_store->manager().loadNotes().value().first();
        QCOMPARE(changed.aiConversation, QStringLiteral("[{\"text\":\"hi\"}]"));
        QVERIFY(changed.updatedAt > note.updatedAt);
        QCOMPARE(changed.title, note.title);
        QCOMPARE(changed.rawTranscript, note.rawTranscript);
        QCOMPARE(changed.totalMeetingTime, 42.0);
        // The unknown id was refused without adding a row of its own.
        QCOMPARE(column(path(), "SELECT count(*) FROM notes;"), QStringList{"1"});
    }

    void searchSeesEarlierSaves() {
        open();
        QVERIFY(m_store->manager().saveNote(makeNote("Quarterly budget")).ok());
        Outcome<QList<SearchResult>> found;
        m_store->manager().searchNotesWithSnippets("budget", std::nullopt, false, &m_context, found.completion());
        QTRY_COMPARE(found.calls, 1);
        QVERIFY(found.onMainThread);
        QCOMPARE(found.result->value().size(), 1);
    }

    void searchGivenUpBeforeItRunsReadsNothing() {
        open();
        // A note that matches, so a search that did run would return a hit and not the expected
        // error.
        QVERIFY(m_store->manager().saveNote(makeNote("Quarterly budget")).ok());
        auto cancel = std::make_shared<CancelFlag>();
        // Raised before either call is made, so the outcome does not depend on how quickly the
        // queue gets to them.
        cancel->cancel();
        Outcome<QList<SearchResult>> found;
        Outcome<QHash<QUuid, QList<SearchResult::MatchSnippet>>> snippets;
        m_store->manager().searchNotesWithSnippets("budget", std::nullopt, false, &m_context, found.completion(),
                                                   SearchScope{20, cancel});
        m_store->manager().loadSnippets("budget", std::nullopt, false, {QUuid::createUuid()}, cancel, &m_context,
                                        snippets.completion());
        QTRY_COMPARE(snippets.calls, 1);
        QCOMPARE(found.calls, 1);
        // Giving up is reported as an interrupt, which a caller can tell from an empty list that
        // means no matches.
        QCOMPARE(found.result->error().code, SQLITE_INTERRUPT);
        QCOMPARE(snippets.result->error().code, SQLITE_INTERRUPT);
    }

    void completionIsDroppedWhenItsContextIsGone() {
        open();
        Outcome<QList<SearchResult>> late, kept;
        auto context = std::make_unique<QObject>();
        m_store->manager().searchNotesWithSnippets("x", std::nullopt, false, context.get(), late.completion());
        // Destroyed before the event loop next runs, so an answer on its way to this context has
        // nowhere to be delivered.
        context.reset();
        // Queued behind the first search: when this one is answered, the first has had its turn as
        // well.
        m_store->manager().searchNotesWithSnippets("x", std::nullopt, false, &m_context, kept.completion());
        QTRY_COMPARE(kept.calls, 1);
        // One more pass over the event queue, so that a count of 0 means dropped and not merely
        // still waiting.
        QCoreApplication::processEvents();
        QCOMPARE(late.calls, 0);
    }

    // Here the check cannot run at all, and the queue's work goes on.
    void theQueueNeverWaitsForTheCheck() {
        createLargeDatabase(path(), 700);
        open();
        Outcome<std::optional<Error>> checked;
        {
            // Holds the check back until the end of this scope; the save and the load inside it
            // must succeed meanwhile.
            const DamageCheck::Pause held(m_store->sqlite().damageCheck());
            m_store->manager().checkAtStart(&m_context, checked.completion());
            const Note saved = makeNote("while checked");
            QVERIFY(m_store->manager().saveNote(saved).ok());
            const auto loaded = m_store->manager().loadNotes();
            QVERIFY(loaded.ok());
            QVERIFY(loaded.value().contains(saved));
            QCOMPARE(checked.calls, 0);
        }
        QTRY_COMPARE(checked.calls, 1);
        // A successful Result holding no Error means the file is sound. The meeting saved in the
        // meantime must not be taken for damage.
        QCOMPARE(checked.result->value(), std::nullopt);
    }

    // As at a quit: what the check had read is not a finding, and the next start checks again.
    void aStoppedCheckTellsNothingAndTheNextStartChecksAgain() {
        // The file really is damaged, so a check that ran to its end would have something to tell,
        // and silence shows that it was stopped.
        createLargeDatabase(path(), 700);
        damageNewestNotesPage(path());
        // Taken before the stack opens, so the comparisons below cover whatever a start might
        // write.
        const auto damaged = fileContents(path());
        open();
        Outcome<std::optional<Error>> stopped;
        {
            // The check is due or under way, never finished, when it is stopped.
            const DamageCheck::Pause held(m_store->sqlite().damageCheck());
            m_store->manager().checkAtStart(&m_context, stopped.completion());
            m_store->manager().stopCheck();
        }
        // First the queue is emptied, then the events posted to this thread are delivered; only
        // after both does a count of 0 prove that no answer is coming.
        m_store->manager().waitForQueue();
        QCoreApplication::processEvents();
        QCOMPARE(stopped.calls, 0);
        QCOMPARE(fileContents(path()), damaged);

        // A new stack on the same file: the stopped check must not have left it marked as sound.
        open();
        Outcome<std::optional<Error>> checked;
        m_store->manager().checkAtStart(&m_context, checked.completion());
        QTRY_COMPARE(checked.calls, 1);
        QCOMPARE(checked.result->value(), OpenProblem::damaged(path()));
        m_store->manager().waitForQueue();
        QCOMPARE(fileContents(path()), damaged);
    }

    // The check goes through the file a table at a time; the list of free
    // pages is checked with the schema, each index against its table.
    void theCheckAtStartFindsDamageWhereverItIs_data() {
        QTest::addColumn<QString>("damage");
        // Says whether SQLite's quick check alone would notice. The index row is the telling one:
        // the quick check passes it, so the check at start has to look further.
        QTest::addColumn<bool>("quickCheckFindsIt");
        QTest::newRow("none") << "" << false;
        QTest::newRow("a page of the meetings") << "page" << true;
        QTest::newRow("the list of free pages") << "free pages" << true;
        QTest::newRow("an index out of step with its table") << "index" << false;
    }
    void theCheckAtStartFindsDamageWhereverItIs() {
        QFETCH(QString, damage);
        QFETCH(bool, quickCheckFindsIt);
        createLargeDatabase(path(), 700);
        // An empty name matches no branch and leaves the file sound.
        if (damage == QLatin1String("page"))
            damageNewestNotesPage(path());
        else if (damage == QLatin1String("free pages"))
            damageFreePageList(path());
        else if (damage == QLatin1String("index"))
            putListingIndexOutOfStep(path());
        // Tests the fixture before the code: for "index" the quick check must say "ok" and the
        // integrity check must not, or the row would prove nothing.
        QCOMPARE(quickCheck(path()) != QLatin1String("ok"), quickCheckFindsIt);
        QCOMPARE(integrityCheck(path()) != QLatin1String("ok"), !damage.isEmpty());
        open();
        Outcome<std::optional<Error>> checked;
        m_store->manager().checkAtStart(&m_context, checked.completion());
        QTRY_COMPARE(checked.calls, 1);
        QCOMPARE(checked.result->value(),
                 damage.isEmpty() ? std::nullopt : std::optional(OpenProblem::damaged(path())));
        // A damaged file takes no write after it.
        QCOMPARE(m_store->manager().saveNote(makeNote("after the check")).ok(), damage.isEmpty());
    }

    // Another program writes the file after the check has found it sound and
    // a start has left it so: the next start checks it whole, and so does
    // every start until the check finds it sound again.
    void damageDoneAfterAPassingCheckIsToldAtTheNextStart() {
        createLargeDatabase(path(), 700);
        // The first start's repair writes the file; the second finds it sound as the first left it.
        for (int start = 0; start < 2; ++start) {
            open();
            // Lets the start finish its work on the file before the next open() closes the stack
            // under it.
            m_store->manager().waitForQueue();
        }
        // Written past the manager while the second start's stack is still open, as another
        // program could do.
        putListingIndexOutOfStep(path());
        // Twice, because the first finding must not be recorded in a way that lets the following
        // start skip the whole check.
        for (int start = 0; start < 2; ++start) {
            open();
            Outcome<std::optional<Error>> checked;
            m_store->manager().checkAtStart(&m_context, checked.completion());
            QTRY_COMPARE(checked.calls, 1);
            QCOMPARE(checked.result->value(), std::optional(OpenProblem::damaged(path())));
        }
    }

    void theCheckBeforeASaveTrustsTheCheckAtStartAndReadsTheHeader_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("ok");
        QTest::newRow("sound") << "" << true;
        QTest::newRow("a page, found at start") << "page" << false;
        QTest::newRow("the header, since the start") << "header" << false;
    }
    void theCheckBeforeASaveTrustsTheCheckAtStartAndReadsTheHeader() {
        QFETCH(QString, damage);
        QFETCH(bool, ok);
        createLargeDatabase(path(), 700);
        if (damage == QLatin1String("page"))
            damageNewestNotesPage(path());
        open();
        // The check at start has to be over before the header is overwritten, or it might find
        // that damage itself and the row would no longer test the later check.
        m_store->manager().waitForQueue();
        if (damage == QLatin1String("header")) {
            QFile file(path());
            // ReadWrite keeps the contents and starts at offset 0, so 4 times 24 bytes replace the
            // first 96 of SQLite's 100-byte header and the pages after it stay as they were. The
            // file is closed at the end of this block, which flushes the bytes before the check
            // reads them.
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write(QByteArray("These are not meetings.\n").repeated(4));
        }
        Outcome<QString> checked;
        m_store->manager().checkBeforeSave(&m_context, checked.completion());
        QTRY_COMPARE(checked.calls, 1);
        // The finding arrives as text in a successful Result: "ok" for a sound file, anything else
        // for a damaged one.
        QCOMPARE(checked.result->value() == QLatin1String("ok"), ok);
        // A damaged file takes no write after it.
        QCOMPARE(m_store->manager().saveNote(makeNote("after the check")).ok(), ok);
    }
};

// Supplies a main() with a QCoreApplication, whose event loop the completions need, and without a
// GUI.
QTEST_GUILESS_MAIN(tst_DatabaseManager)
#include "tst_DatabaseManager.moc"
