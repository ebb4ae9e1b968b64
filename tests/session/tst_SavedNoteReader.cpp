/*
 * Runs SavedNoteReader over a notes database in a test store and checks its three endings: a note
 * with its texts, a failure text without a note, and silence when the context object has been
 * destroyed. The read answers through a callback, so the helper read() turns the event loop until
 * the outcome is there and hands it back as an optional. The last case calls the reader directly,
 * because it must destroy the context while the answer is still due.
 */
#include "store/StoreFixtures.h"
#include "store/TestStore.h"

#include "session/SavedNoteReader.h"

#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"

#include <QTest>

#include <memory>

// Reading a note to resume from a real notes file: the whole note when it is
// there, and a message that names the cause when it is not.
class tst_SavedNoteReader : public QObject {
    Q_OBJECT

    std::optional<SavedNoteReader::Read> read(TestStore& store, const QUuid& id, QObject* context) {
        std::optional<SavedNoteReader::Read> outcome;
        // The reader is a temporary that is gone after this statement, so the read has to finish
        // without it.
        SavedNoteReader(store.manager()).read(id, context, [&outcome](SavedNoteReader::Read r) { outcome = r; });
        // After 10 s without an answer the outcome stays empty, which the callers check before
        // they look inside.
        [[maybe_unused]] const bool ended = QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 10000);
        return outcome;
    }

private slots:
    void readsTheWholeNoteOfAListedCopy() {
        TestStore store;
        store.openWithNotifier();
        const Note note = StoreFixtures::makeNote(QStringLiteral("Budget"), QStringLiteral("Said before"),
                                                  QStringLiteral("# Summary"), QStringLiteral("Typed"));
        QVERIFY(StoreFixtures::saveAndWait(store.notifier(), note));
        const auto listed = StoreFixtures::listedAfresh(store.notifier(), note.id);
        // The listed copy comes without its texts, so those compared below can only have come from
        // the reader.
        QVERIFY(listed && !listed->textsLoaded);

        const auto outcome = read(store, listed->id, this);
        QVERIFY(outcome && outcome->note);
        QVERIFY(outcome->failure.isEmpty());
        QVERIFY(outcome->note->textsLoaded);
        QCOMPARE(outcome->note->rawTranscript, note.rawTranscript);
        QCOMPARE(outcome->note->formattedNotes, note.formattedNotes);
        QCOMPARE(outcome->note->userNotes, note.userNotes);
    }

    void namesWhyThereIsNoNote_data() {
        QTest::addColumn<bool>("tableDropped");
        QTest::addColumn<QString>("failure");
        QTest::newRow("deleted meanwhile") << false << QStringLiteral("This meeting is no longer in the notes database.");
        QTest::newRow("unreadable file") << true
                                         << QStringLiteral("The meeting could not be read from the notes database, "
                                                           "so it was not resumed. Try again.");
    }
    void namesWhyThereIsNoNote() {
        QFETCH(bool, tableDropped);
        QFETCH(QString, failure);
        TestStore store;
        store.open();
        // Both rows ask for an id that was never stored. With the table in place the query works
        // and finds nothing; with it dropped the query itself fails, which must give the other
        // message.
        if (tableDropped)
            StoreFixtures::execute(store.path(), {QStringLiteral("DROP TABLE notes")});
        const auto outcome = read(store, QUuid::createUuid(), this);
        QVERIFY(outcome);
        QVERIFY(!outcome->note);
        QCOMPARE(outcome->failure, failure);
    }

    // The session is gone before the read ends: nothing is called back into it.
    void callsNothingOnceItsContextIsGone() {
        TestStore store;
        store.open();
        bool called = false;
        auto context = std::make_unique<QObject>();
        SavedNoteReader(store.manager()).read(QUuid::createUuid(), context.get(),
                                               [&called](SavedNoteReader::Read) { called = true; });
        // Destroyed straight after the request, before this thread's event loop has had a turn to
        // deliver an answer.
        context.reset();
        // Another load on the same manager, then a turn of the event loop, give a stray answer the
        // chance to arrive before the flag is checked.
        store.manager().loadNotes();
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(tst_SavedNoteReader)
#include "tst_SavedNoteReader.moc"
