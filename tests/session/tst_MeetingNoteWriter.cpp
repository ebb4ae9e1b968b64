/*
 * Drives a MeetingNoteWriter against a real store through a meeting's life: the starting row,
 * checkpoints while it runs, the final save, and a row created when there was none. A fresh store
 * and writer are built before each case, and the writer pulls its contents from the shared session
 * field, so a case steers a write by changing that field first. The helpers turn callback answers
 * into return values by running the event loop, and stored() then reads the outcome back from the
 * database. Refused writes are made by holding a lock on the file for the length of a scope.
 */
#include "store/StoreFixtures.h"
#include "store/TestStore.h"

#include "session/MeetingNoteWriter.h"

#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"

#include "support/StoreFault.h"

#include <QDir>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {

// A conversation of one message. The session has no field for it, so finding it unchanged after a
// write shows that the write left that part of the row alone.
const QString chat = QStringLiteral(R"([{"id":"x","text":"Hi","isFromUser":true,"timestamp":"2025-01-05T14:03:00Z"}])");

} // namespace

// The session's writes into a real notes file: what each keeps of the row and
// what it writes again.
class tst_MeetingNoteWriter : public QObject {
    Q_OBJECT

    std::unique_ptr<TestStore> store;
    // Built on the store's notifier and manager. Declared after the store, so it is also destroyed
    // before it by default.
    std::unique_ptr<MeetingNoteWriter> writer;
    MeetingNoteWriter::Contents session;

    // Waits for queued writes first, so that a write still on its way is not taken for a missing
    // one. An empty result means that no row has this id, which several cases rely on to show that
    // nothing was inserted.
    std::optional<Note> stored(const QUuid& id) {
        store->notifier().waitForPendingWrites();
        const QList<Note> notes = store->manager().loadNotes().value();
        for (const auto& note : notes)
            if (note.id == id)
                return note;
        return std::nullopt;
    }
    // Empty when no answer came within ten seconds. Comparing the result with a filled optional
    // therefore fails both on a wrong outcome and on silence.
    std::optional<MeetingNoteWriter::Saved> save(const QUuid& id) {
        std::optional<MeetingNoteWriter::Saved> saved;
        writer->save(id, [&saved](MeetingNoteWriter::Saved outcome) { saved = outcome; });
        [[maybe_unused]] const bool ended = QTest::qWaitFor([&saved] { return saved.has_value(); }, 10000);
        return saved;
    }
    // Writes the conversation past the writer, as the chat would. A failed QTRY_VERIFY leaves only
    // this helper: the case is marked as failed, but its remaining lines still run.
    void keepConversation(const QUuid& id) {
        std::optional<Result<void>> written;
        store->manager().updateAIConversation(id, chat, this, [&](Result<void> r) { written = r; });
        QTRY_VERIFY(written && written->ok());
    }
    // Three outcomes: true when the row went in, false when the store refused it, empty when no
    // answer came in time.
    std::optional<bool> insertStarting(const QUuid& id) {
        std::optional<bool> inserted;
        writer->insertStarting(id, [&inserted](bool ok) { inserted = ok; });
        [[maybe_unused]] const bool ended =
            QTest::qWaitFor([&inserted] { return inserted.has_value(); }, 10000);
        return inserted;
    }
    // The starting row of `id`, refused while another program held the file.
    bool refuseStartingRow(const QUuid& id) {
        // The lock lives until the function returns, so the refusal has been answered before the
        // file is free again. Comparing with optional(false) keeps a timeout from passing as a
        // refusal, and without an active lock no insert is tried at all.
        auto lock = StoreFault::lock(store->path());
        return lock.isActive() && insertStarting(id) == std::optional(false);
    }
    // True means that the checkpoint was answered, not that the store took it: the callback's own
    // flag is ignored. Cases that hold the file expect true here as well and look at the row or at
    // storedSeconds to learn what was kept.
    bool checkpoint(const QUuid& id, const QString& liveFolder, double seconds) {
        bool written = false;
        writer->checkpoint(id, liveFolder, seconds, [&written](bool) { written = true; });
        return QTest::qWaitFor([&written] { return written; }, 10000);
    }

private slots:
    void init() {
        // Cases hold the file until the store's writes give up.
        store = std::make_unique<TestStore>(shortStoreWait);
        store->openWithNotifier();
        // Filled by position, so the order counts: title, raw transcript, structured transcript,
        // formatted notes, user notes, seconds, recording folder. The 12.5 seconds reach the row
        // through a final save, since a checkpoint is handed its own time. The empty last field
        // means that no folder was reported.
        session = {QStringLiteral("Budget"), QStringLiteral("Said"), QStringLiteral("[]"), QStringLiteral("# AI"),
                   QStringLiteral("Typed"), 12.5, std::nullopt};
        // The callback reads the session field when the writer calls it, so a change made between
        // two writes shows up in the later one.
        writer = std::make_unique<MeetingNoteWriter>(
            MeetingNoteWriter::Services{.notifier = store->notifier(), .databaseManager = store->manager()}, [this] { return session; });
    }
    void cleanup() {
        // The writer goes first because it was given parts of the store. Resetting is harmless for
        // cases that already dropped one or both.
        writer.reset();
        store.reset();
    }

    // At a quit the store goes right after the session: a save asked for just
    // before, whose check had not started yet, neither touches the store nor answers.
    void aSaveUsesNothingThatWentBeforeItsTurn() {
        Note note = StoreFixtures::makeNote("Stored");
        QVERIFY(StoreFixtures::saveAndWait(store->notifier(), note));
        // Every worker of the shared pool busy, so background work waits its turn.
        auto* pool = QThreadPool::globalInstance();
        // Starts with no permits, so each task blocks in acquire. The tasks hold it by reference,
        // so they must all have finished before it goes out of scope.
        QSemaphore busy;
        for (int worker = 0; worker < pool->maxThreadCount(); ++worker)
            pool->start([&busy] { busy.acquire(); });
        bool answered = false;
        writer->save(note.id, [&answered](MeetingNoteWriter::Saved) { answered = true; });
        // Both go while the save's check is still stuck behind the blocked workers, in the same
        // order as in cleanup.
        writer.reset();
        store.reset();
        // One permit for each blocking task; with fewer, waitForDone would never return. That wait
        // also covers the save's check, which now gets its turn with the writer and the store
        // gone.
        busy.release(pool->maxThreadCount());
        pool->waitForDone();
        // Time for an answer that must not come.
        QTest::qWait(200);
        QVERIFY(!answered);
    }

    void aStartingMeetingsRowHasNoFolderYet() {
        // An empty title shows the default name that a starting row gets. Its folder stays empty,
        // unlike the placeholder path a final save puts into a new row.
        session.title = QString();
        const QUuid id = QUuid::createUuid();
        std::optional<bool> inserted;
        writer->insertStarting(id, [&inserted](bool ok) { inserted = ok; });
        QTRY_COMPARE(inserted, std::optional(true));
        const auto row = stored(id);
        QVERIFY(row);
        QCOMPARE(row->title, QStringLiteral("Untitled Meeting"));
        QCOMPARE(row->recordingPath, QString());
        QCOMPARE(row->userNotes, QStringLiteral("Typed"));
    }

    void theCheckpointKeepsWhatTheSessionDoesNotOwn_data() {
        QTest::addColumn<QString>("liveFolder");
        QTest::addColumn<QString>("expectedFolder");
        QTest::newRow("recording folder") << "/rec/Recording_live" << "/rec/Recording_live";
        // An empty live folder means that there is nothing to report, so the stored path must
        // survive instead of being blanked.
        QTest::newRow("no folder yet") << "" << "/rec/Recording_stored";
    }
    void theCheckpointKeepsWhatTheSessionDoesNotOwn() {
        QFETCH(QString, liveFolder);
        QFETCH(QString, expectedFolder);
        Note note = StoreFixtures::makeNote("Stored");
        note.recordingPath = QStringLiteral("/rec/Recording_stored");
        QVERIFY(StoreFixtures::saveAndWait(store->notifier(), note));
        keepConversation(note.id);
        bool written = false;
        writer->checkpoint(note.id, liveFolder, 30.5, [&written](bool) { written = true; });
        QTRY_VERIFY(written);
        const auto row = stored(note.id);
        QCOMPARE(row->title, QStringLiteral("Budget"));
        QCOMPARE(row->rawTranscript, QStringLiteral("Said"));
        QCOMPARE(row->formattedNotes, QStringLiteral("# AI"));
        // The time handed to the checkpoint wins over the 12.5 seconds in the session.
        QCOMPARE(row->totalMeetingTime, 30.5);
        QCOMPARE(row->recordingPath, expectedFolder);
        QCOMPARE(row->aiConversation, chat);
        // An unchanged creation time shows that the existing row was updated rather than replaced
        // by a new one.
        QCOMPARE(row->createdAt, note.createdAt);
    }

    void theFinalSaveKeepsTheConversationAndAKnownFolder_data() {
        QTest::addColumn<std::optional<QString>>("reported");
        QTest::addColumn<QString>("expectedFolder");
        QTest::newRow("folder reported") << std::optional<QString>("/rec/Recording_new") << "/rec/Recording_new";
        // Here the lack of a folder is an empty optional, where a checkpoint uses an empty string.
        // Both keep the stored path.
        QTest::newRow("none reported") << std::optional<QString>() << "/rec/Recording_stored";
    }
    void theFinalSaveKeepsTheConversationAndAKnownFolder() {
        QFETCH(std::optional<QString>, reported);
        QFETCH(QString, expectedFolder);
        Note note = StoreFixtures::makeNote("Stored");
        note.recordingPath = QStringLiteral("/rec/Recording_stored");
        QVERIFY(StoreFixtures::saveAndWait(store->notifier(), note));
        keepConversation(note.id);
        session.recordingFolder = reported;
        session.title = QString(); // the final save keeps the meeting's title as it is
        QCOMPARE(save(note.id), std::optional(MeetingNoteWriter::Saved::updated));
        const auto row = stored(note.id);
        // The empty title is stored as it is; only the rows inserted by a start or a checkpoint
        // turn it into "Untitled Meeting".
        QCOMPARE(row->title, QString());
        QCOMPARE(row->userNotes, QStringLiteral("Typed"));
        QCOMPARE(row->totalMeetingTime, 12.5);
        QCOMPARE(row->recordingPath, expectedFolder);
        QCOMPARE(row->aiConversation, chat);
    }

    // The chat writes its conversation while the save is under way, after the
    // save's own check: the save takes the row as the file holds it then.
    void theFinalSaveKeepsWhatAnotherWriterChangedMeanwhile() {
        const QUuid id = QUuid::createUuid();
        QCOMPARE(insertStarting(id), std::optional(true));
        // Puts a folder into the row that the session itself never reports, so the last comparison
        // can show that the save kept it.
        QVERIFY(checkpoint(id, QStringLiteral("/rec/Recording_live"), 20));
        // Each text and the time differ from what the start and the checkpoint wrote, so every
        // comparison below proves that the final save stored that field. For example, the time
        // goes from 20 to 42.
        session = {QStringLiteral("Budget review"), QStringLiteral("Said more"), QStringLiteral("[{}]"),
                   QStringLiteral("# AI notes"), QStringLiteral("Typed more"), 42.0, std::nullopt};
        std::optional<Result<void>> chatWritten;
        std::optional<MeetingNoteWriter::Saved> saved;
        writer->save(id, [&saved](MeetingNoteWriter::Saved outcome) { saved = outcome; });
        // Answered after the save's check, so this write is queued after
        // whatever that answer queues.
        store->manager().checkBeforeSave(this, [&](Result<QString>) {
            store->manager().updateAIConversation(id, chat, this, [&](Result<void> r) { chatWritten = r; });
        });
        // Waits for both answers, since the row may only be judged once the save and the chat's
        // write have each ended.
        QTRY_VERIFY(chatWritten && saved);
        QVERIFY(chatWritten->ok());
        QCOMPARE(saved, std::optional(MeetingNoteWriter::Saved::updated));
        const auto row = stored(id);
        QVERIFY(row);
        QCOMPARE(row->aiConversation, chat);
        QCOMPARE(row->title, session.title);
        QCOMPARE(row->rawTranscript, session.rawTranscript);
        QCOMPARE(row->structuredTranscript, session.structuredTranscript);
        QCOMPARE(row->formattedNotes, session.formattedNotes);
        QCOMPARE(row->userNotes, session.userNotes);
        QCOMPARE(row->totalMeetingTime, 42.0);
        QCOMPARE(row->recordingPath, QStringLiteral("/rec/Recording_live"));
    }

    void aRowThatWentIsWrittenAgain() {
        // An id that was never inserted stands for a row that is gone: the save finds nothing to
        // update, inserts the whole note under the same id and says so with writtenAgain.
        const QUuid id = QUuid::createUuid();
        QCOMPARE(save(id), std::optional(MeetingNoteWriter::Saved::writtenAgain));
        const auto row = stored(id);
        QVERIFY(row);
        QCOMPARE(row->title, QStringLiteral("Budget"));
        QCOMPARE(row->userNotes, QStringLiteral("Typed"));
        // A new row always names a folder, a placeholder when none was reported.
        QCOMPARE(row->recordingPath, QDir::current().absoluteFilePath("OngoingRecording_Error"));
    }

    // The store refused the starting row, then took writes again: the next
    // checkpoint writes the whole row, so a crash before the final save (the
    // writer dropped without one) still leaves the meeting in the file.
    void aRefusedStartingRowIsWrittenByTheNextCheckpoint() {
        const QUuid id = QUuid::createUuid();
        QVERIFY(refuseStartingRow(id));
        // Makes sure the refusal left nothing behind, so a row found later can only come from the
        // checkpoint.
        QVERIFY(!stored(id));
        session.title = QString();
        QVERIFY(checkpoint(id, QStringLiteral("/rec/Recording_live"), 30.5));
        // No final save follows, so whatever is read next was put there by the checkpoint alone.
        writer.reset();
        const auto row = stored(id);
        QVERIFY(row);
        QCOMPARE(row->title, QStringLiteral("Untitled Meeting"));
        QCOMPARE(row->userNotes, QStringLiteral("Typed"));
        QCOMPARE(row->rawTranscript, QStringLiteral("Said"));
        QCOMPARE(row->totalMeetingTime, 30.5);
        QCOMPARE(row->recordingPath, QStringLiteral("/rec/Recording_live"));
    }

    // Once the row is in, checkpoints update it (what the session does not own
    // is kept) and the final save reports the note written again, once.
    void aRowWrittenByACheckpointIsUpdatedFromThen() {
        const QUuid id = QUuid::createUuid();
        QVERIFY(refuseStartingRow(id));
        QVERIFY(checkpoint(id, QStringLiteral("/rec/Recording_live"), 3));
        keepConversation(id);
        session.userNotes = QStringLiteral("Typed later");
        // With no folder given, this checkpoint must keep the path the first one inserted, while
        // the notes and the time move on from 3 to 6 seconds.
        QVERIFY(checkpoint(id, QString(), 6));
        auto row = stored(id);
        QCOMPARE(row->userNotes, QStringLiteral("Typed later"));
        QCOMPARE(row->totalMeetingTime, 6.0);
        QCOMPARE(row->recordingPath, QStringLiteral("/rec/Recording_live"));
        QCOMPARE(row->aiConversation, chat);
        QVERIFY(!store->notifier().error());

        // The row exists by now, yet the first save still answers writtenAgain because the
        // starting row had been refused; the second answers updated. The conversation found
        // afterwards shows that neither save replaced the row, and the time is now the session's
        // 12.5.
        QCOMPARE(save(id), std::optional(MeetingNoteWriter::Saved::writtenAgain));
        QCOMPARE(save(id), std::optional(MeetingNoteWriter::Saved::updated));
        row = stored(id);
        QCOMPARE(row->aiConversation, chat);
        QCOMPARE(row->totalMeetingTime, 12.5);
    }

    // A checkpoint asked for while the one inserting the row is still queued
    // updates that row instead of inserting it a second time.
    void aCheckpointBehindTheRowsInsertUpdatesIt() {
        const QUuid id = QUuid::createUuid();
        QVERIFY(refuseStartingRow(id));
        int written = 0;
        // The event loop does not run between the two calls, so the second checkpoint is asked for
        // before the first can have been answered.
        writer->checkpoint(id, QStringLiteral("/rec/Recording_live"), 3, [&written](bool) { ++written; });
        session.userNotes = QStringLiteral("Typed next");
        writer->checkpoint(id, QString(), 4, [&written](bool) { ++written; });
        QTRY_COMPARE(written, 2);
        const auto row = stored(id);
        QCOMPARE(row->userNotes, QStringLiteral("Typed next"));
        // The later checkpoint has the last word: 4 seconds replace 3.
        QCOMPARE(row->totalMeetingTime, 4.0);
        // A second insert of the same id would not pass unnoticed if it ended in a store error.
        QVERIFY(!store->notifier().error());
    }

    // A checkpoint the store refuses again leaves the row to the next one.
    void aCheckpointRefusedAgainLeavesTheRowToTheNext() {
        const QUuid id = QUuid::createUuid();
        QVERIFY(refuseStartingRow(id));
        {
            auto lock = StoreFault::lock(store->path());
            QVERIFY(lock.isActive());
            // Passes although the store refuses the write, because the helper only waits for an
            // answer. The lock ends with this block, so the next checkpoint finds the file free.
            QVERIFY(checkpoint(id, QStringLiteral("/rec/Recording_live"), 3));
        }
        QVERIFY(!stored(id));
        QVERIFY(checkpoint(id, QStringLiteral("/rec/Recording_live"), 5));
        // The row carries the 5 seconds of the retry, not the 3 of the refused attempt.
        QCOMPARE(stored(id)->totalMeetingTime, 5.0);
    }

    // How far the store holds the meeting is the last checkpoint it took, not
    // the last one asked for; a save stores it whole, and a new start forgets it.
    void theStoredCheckpointIsTheLastTheStoreTook() {
        const QUuid id = QUuid::createUuid();
        QCOMPARE(insertStarting(id), std::optional(true));
        // A starting row alone does not count as a checkpoint, so there is no stored time yet.
        QCOMPARE(writer->storedSeconds(id), std::nullopt);
        QVERIFY(checkpoint(id, QStringLiteral("/rec/Recording_live"), 4));
        {
            auto lock = StoreFault::lock(store->path());
            QVERIFY(lock.isActive());
            QVERIFY(checkpoint(id, QStringLiteral("/rec/Recording_live"), 6));
        }
        // The refused checkpoint at 6 seconds moved nothing: the writer's answer and the row in
        // the file both stay at 4.
        QCOMPARE(writer->storedSeconds(id), std::optional(4.0));
        QCOMPARE(stored(id)->totalMeetingTime, 4.0);
        // Asking about another id gives nothing rather than the time of the meeting at hand.
        QCOMPARE(writer->storedSeconds(QUuid::createUuid()), std::nullopt);
        {
            auto lock = StoreFault::lock(store->path());
            QVERIFY(lock.isActive());
            QCOMPARE(save(id), std::optional(MeetingNoteWriter::Saved::failed));
        }
        // A failed save leaves the record as it was; only the successful one below clears it.
        QCOMPARE(writer->storedSeconds(id), std::optional(4.0));
        QCOMPARE(save(id), std::optional(MeetingNoteWriter::Saved::updated));
        QCOMPARE(writer->storedSeconds(id), std::nullopt);

        // Gives the writer a checkpoint to remember again, so that the start of a different
        // meeting has something to forget.
        QVERIFY(checkpoint(id, QString(), 8));
        QCOMPARE(insertStarting(QUuid::createUuid()), std::optional(true));
        QCOMPARE(writer->storedSeconds(id), std::nullopt);
    }

    void onlyARefusedStartingRowIsWrittenByACheckpoint_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("written");
        QTest::newRow("refused at the start") << true << true;
        // The user deleted it on purpose: only the final save writes it again.
        QTest::newRow("deleted after the start") << false << false;
    }
    // A missing row alone does not tell a checkpoint what to do: it inserts when the start was
    // refused and writes nothing when the row had gone in and was deleted later.
    void onlyARefusedStartingRowIsWrittenByACheckpoint() {
        QFETCH(bool, refused);
        QFETCH(bool, written);
        const QUuid id = QUuid::createUuid();
        if (refused) {
            QVERIFY(refuseStartingRow(id));
        } else {
            QCOMPARE(insertStarting(id), std::optional(true));
            store->notifier().deleteNote(id);
        }
        QVERIFY(checkpoint(id, QStringLiteral("/rec/Recording_live"), 3));
        QCOMPARE(stored(id).has_value(), written);
        // Both cases end in writtenAgain for different reasons: after a refusal a checkpoint had
        // supplied the row, and after a deletion the save itself inserts it.
        QCOMPARE(save(id), std::optional(MeetingNoteWriter::Saved::writtenAgain));
        QCOMPARE(stored(id)->userNotes, QStringLiteral("Typed"));
    }

    void aNoteThatCannotBeReadIsNotOverwritten() {
        Note note = StoreFixtures::makeNote("Stored", "Old words");
        QVERIFY(StoreFixtures::saveAndWait(store->notifier(), note));
        keepConversation(note.id);
        // With the column renamed, the row is still in the file but can't be loaded. The save must
        // answer failed, not take the unreadable row for a missing one and write a new note in its
        // place.
        StoreFixtures::execute(store->path(),
                               {"ALTER TABLE notes RENAME COLUMN created_at TO hidden_created_at"});
        QCOMPARE(save(note.id), std::optional(MeetingNoteWriter::Saved::failed));
        // The name has to be restored before stored() can load the notes again.
        StoreFixtures::execute(store->path(),
                               {"ALTER TABLE notes RENAME COLUMN hidden_created_at TO created_at"});
        const auto row = stored(note.id);
        // The words the note was made with are still there, not the session's "Said".
        QCOMPARE(row->rawTranscript, QStringLiteral("Old words"));
        QCOMPARE(row->aiConversation, chat);
    }

    void aSessionWithoutARowGetsANewOne() {
        session.recordingFolder = QStringLiteral("/rec/Recording_x");
        // The outer optional tells whether an answer came, the inner one whether it carries an id.
        // QTRY_VERIFY waits on the outer one, and the inner one is checked separately.
        std::optional<std::optional<QUuid>> created;
        writer->create([&created](std::optional<QUuid> id) { created = id; });
        QTRY_VERIFY(created);
        const auto id = *created;
        QVERIFY(id);
        const auto row = stored(*id);
        QCOMPARE(row->recordingPath, QStringLiteral("/rec/Recording_x"));
        QCOMPARE(row->title, QStringLiteral("Budget"));
    }

    void refusalsNameTheirCauseAndRemedy_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        // An empty text in this column stands for no warning at all and is turned into an empty
        // optional before the comparison.
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("failure");
        const QString generic = QStringLiteral(
            "Failed to save the meeting. Your notes are still loaded; try again after resolving the database issue.");
        QTest::newRow("disk full") << "SQLiteManager" << 13
                                   << "This meeting can't be saved: the disk is full. It is recorded, but to keep "
                                      "it free some disk space before it ends."
                                   << "Failed to save the meeting: the disk is full. Your notes are still loaded; "
                                      "free some disk space, then try again.";
        QTest::newRow("read-only") << "SQLiteManager" << 8
                                   << "This meeting can't be saved: the notes database is read-only. It is "
                                      "recorded, but to keep it make the file and its folder writable before it ends."
                                   << "Failed to save the meeting: the notes database is read-only. Your notes are "
                                      "still loaded; make the file and its folder writable, then try again.";
        // SQLite reports a corrupt database as 11 and a file that is not a database as 26; both
        // get the same advice.
        for (const int code : {11, 26})
            QTest::addRow("damaged %d", code)
                << "SQLiteManager" << code
                << "This meeting can't be saved: the notes database is damaged. It goes on recording; let it end, "
                   "then copy your notes and its transcript before you move the database aside and restart "
                   "BrindleQuorum."
                << "Failed to save the meeting: the notes database is damaged. Your notes are still loaded; copy "
                   "them and the transcript before you move the database aside and restart BrindleQuorum.";
        // A busy database gets no warning during the meeting, and a failed save falls back to the
        // general text.
        QTest::newRow("busy") << "SQLiteManager" << 5 << QString() << generic;
        // The code is the one used for a full disk, but it only means that within the SQLite
        // domain, so the general text applies.
        QTest::newRow("another domain") << "Elsewhere" << 13 << QString() << generic;
    }
    void refusalsNameTheirCauseAndRemedy() {
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(QString, warning);
        QFETCH(QString, failure);
        // Setting the error directly on the notifier is enough, since both texts are drawn from
        // it; no write has to fail.
        store->notifier().error = Error{domain, code, QStringLiteral("sqlite said no")};
        QCOMPARE(writer->refusalWarning(), warning.isEmpty() ? std::nullopt : std::optional(warning));
        QCOMPARE(writer->saveFailureText(), failure);
    }
};

// Runs on a core application without a GUI: the callbacks need an event loop, but nothing here
// needs a display.
QTEST_GUILESS_MAIN(tst_MeetingNoteWriter)
#include "tst_MeetingNoteWriter.moc"
