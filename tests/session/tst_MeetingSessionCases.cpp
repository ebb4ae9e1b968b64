/*
 * Drives a meeting session through starts, stops, saves and resumes while something stands in the
 * way: a held or damaged notes file, a full disk, a missing microphone, a quit, an AI that isn't
 * set up. A case first calls start, which makes the meeting the session's own, then begin, which
 * records, and last finish, which stops and saves. Results are checked on several sides: the
 * answer, the message the user reads, the session's state, the rows in the store and the
 * notifications posted. One audio harness serves the whole run, while the testbed is rebuilt for
 * each case and data row. Writes to the store complete later than the call that asked for them, so
 * cases wait for them before they read rows or free a held file.
 */
#include "SessionTestbed.h"
#include "store/StoreFixtures.h"

#include "ai/AppleIntelligenceService.h"
#include "audio/RecordingError.h"
#include "audio/RecordingService.h"

#include "store/HeldStoreQueue.h"
#include "store/OpenProblem.h"
#include "support/StoreFault.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

// Lets both enums be test data columns: QTest keeps the values of a row as meta types, and
// addColumn and QFETCH need the type declared.
Q_DECLARE_METATYPE(APIProvider)
Q_DECLARE_METATYPE(OnDeviceLanguageModel::Availability)

using namespace std::chrono_literals;

namespace {

// The messages are compared as whole strings, so a change of wording in the session must be made
// here too.
const QString saveFailure = QStringLiteral(
    "Failed to save the meeting. Your notes are still loaded; try again after resolving the database issue.");
const QString quitting = QStringLiteral("Recording did not start, because BrindleQuorum is quitting. Open "
                                        "BrindleQuorum again once it has quit to record a new meeting.");
// Shared by the rows for a provider whose key is missing; the other rows expect texts of their
// own.
const QString keySetup = QStringLiteral(
    "AI setup required: add an OpenAI or OpenRouter API key, or select a local model in Settings.");

} // namespace

// The edge cases of starting, finishing, saving and resuming, on the real
// recording manager and notes file.
class tst_MeetingSessionCases : public QObject {
    Q_OBJECT
private:
    // Made once in initTestCase and handed to each testbed, so it must outlive them. Declared
    // before bed, it is also destroyed after it.
    std::unique_ptr<AudioHarness> audio;
    // New for each data row, so no row sees the notes, messages or counts of the one before.
    std::unique_ptr<SessionTestbed> bed;
    // The testbed asks for this through a lambda, so a case can fill the disk halfway, after it
    // has already recorded something.
    bool m_diskFull = false;

    // Looks the session up at each call, so it follows a replaced testbed; it must not be called
    // once bed or its session has been reset.
    RecordingViewModel& session() { return *bed->session; }

    // Starts a meeting whose row the store can't write yet, records and types
    // into it; the meeting's id, or none when it did not go so.
    std::optional<QUuid> startAndTypeWhileHeld() {
        const auto id = bed->start();
        // The second start has to answer the first one's id although no row exists yet. The test
        // on id comes first, so a refused start isn't repeated.
        const bool sameMeetingOnASecondStart = id && bed->start() == id;
        // The order matters: begin runs only when the checks before it passed, and the last two
        // look at the state it leaves. A row already created counts as failure too, because then
        // the store wasn't really held and the caller would prove nothing.
        if (!id || session().activeMeetingNoteId() != id || !sameMeetingOnASecondStart || !bed->begin() ||
            !session().isRecording() || session().hasCreatedNoteForCurrentSession())
            return std::nullopt;
        session().userNotes = QStringLiteral("Typed while the store was held");
        return id;
    }

    // Starts a meeting and records it, with notes typed into it; its id, or none when it did not go so.
    std::optional<QUuid> recordTypedMeeting() {
        // Doesn't look at the row, so it fits cases that hold the file only later, at the stop.
        const auto id = bed->start();
        if (!id || !bed->begin())
            return std::nullopt;
        session().userNotes = QStringLiteral("Do not lose this");
        return id;
    }

private slots:
    // When this check fails QTest runs none of the cases, rather than letting each fail for want
    // of audio.
    void initTestCase() {
        audio = std::make_unique<AudioHarness>();
        QVERIFY(audio->isReady());
    }
    void cleanupTestCase() { audio.reset(); }
    // No case here is about results that come after the stop: the final save
    // waits for them only briefly.
    void init() {
        // Put back before the testbed is built, so a row that filled the disk can't affect the
        // next one.
        m_diskFull = false;
        // Cases hold the file until the store's writes give up.
        bed = std::make_unique<SessionTestbed>(
            *audio, SessionTestbed::Options{.lateResultsLimit = 250ms,
                                            .diskIsFull = [this] { return m_diskFull; },
                                            .storeBusyTimeout = shortStoreWait});
    }
    // QTest calls this after a failed case as well, so a meeting still recording there doesn't
    // reach the next testbed.
    void cleanup() { bed.reset(); }

    // The two rows ask again at different stages: after start alone, and after begin as well.
    void startWhileAMeetingIsActiveReturnsIt_data() {
        QTest::addColumn<bool>("recording");
        QTest::newRow("starting") << false;
        QTest::newRow("recording") << true;
    }
    void startWhileAMeetingIsActiveReturnsIt() {
        QFETCH(bool, recording);
        const auto id = bed->start();
        QVERIFY(id);
        if (recording)
            QVERIFY(bed->begin());
        session().userNotes = QStringLiteral("Kept");
        QCOMPARE(bed->start(), id);
        // One row in the store shows that the second start didn't add a meeting, which the equal
        // ids alone would not prove.
        QCOMPARE(bed->storedNotes().size(), 1);
        QCOMPARE(session().userNotes(), QStringLiteral("Kept"));
        // In the first row this checks that a repeated start doesn't begin recording by itself; in
        // the second, that it doesn't stop the recording.
        QCOMPARE(session().isRecording(), recording);
    }

    void aFailedStartDiscardsTheEmptyNote() {
        // Only begin needs the microphone: start still succeeds and stores a row, which leaves
        // something to discard.
        bed->microphoneDevice.present = false;
        const auto id = bed->start();
        QVERIFY(id);
        // Makes sure the row was there, or the later wait for zero rows would pass without any
        // removal.
        QCOMPARE(bed->storedNotes().size(), 1);
        QVERIFY(!bed->begin());
        QCOMPARE(
            session().userFeedbackMessage(),
            std::optional(RecordingError{RecordingError::Case::noMicrophonePermission, {}}.description()));
        // Polled, because the row may go only after begin has returned.
        QTRY_COMPARE(bed->storedNotes().size(), 0);
        QCOMPARE(bed->postedCount("MeetingStatusChanged"), 0);
        QVERIFY(!session().activeMeetingNoteId());
        QVERIFY(!session().isStartingMeeting());
        QVERIFY(!session().isRecording());
    }

    void beginWithoutASessionNoteDoesNothing() {
        QVERIFY(!bed->begin());
        QVERIFY(!session().isStartingMeeting());
        // Without a start there is no meeting to speak of, so begin declines silently instead of
        // telling the user of a failure.
        QVERIFY(!session().userFeedbackMessage());
    }

    // Each row leaves one thing out of the chosen provider's setup. The second has a valid key but
    // still lacks a model, so a key alone must not be enough for that provider.
    void finishWithNotesIsRefusedUntilTheAIIsSetUp_data() {
        QTest::addColumn<APIProvider>("provider");
        QTest::addColumn<bool>("validKey");
        QTest::addColumn<OnDeviceLanguageModel::Availability>("onDevice");
        QTest::addColumn<QString>("message");
        using A = OnDeviceLanguageModel::Availability;
        QTest::newRow("OpenAI without a key") << APIProvider::openAI << false << A::available << keySetup;
        QTest::newRow("OpenRouter with a key but no model")
            << APIProvider::openRouter << true << A::available
            << "AI setup required: pick an OpenRouter model, or add an OpenAI key / local model in Settings.";
        QTest::newRow("OpenRouter without a key")
            << APIProvider::openRouter << false << A::available << keySetup;
        // The text in this row is only a placeholder; the case replaces it with what the service
        // says for this availability.
        QTest::newRow("on-device model not enabled")
            << APIProvider::appleIntelligence << false << A::appleIntelligenceNotEnabled
            << "<the model's own message>";
        QTest::newRow("LM Studio without a model") << APIProvider::lmStudio << false << A::available
                                                   << "AI setup required: choose a local model in Settings.";
    }
    void finishWithNotesIsRefusedUntilTheAIIsSetUp() {
        QFETCH(APIProvider, provider);
        QFETCH(bool, validKey);
        QFETCH(OnDeviceLanguageModel::Availability, onDevice);
        QFETCH(QString, message);
        bed->openAI->selectedProvider = provider;
        // Emptied for all rows, though only the LM Studio one depends on it, so that a model name
        // left in the settings can't make that row pass the setup check.
        bed->openAI->lmStudioModelName = QString();
        bed->validProviderKey = validKey;
        bed->onDeviceModel.currentAvailability = onDevice;
        // Read after the availability has been set, since the message depends on it. The
        // dereference needs a model that is unavailable, as it is in the one row that uses this
        // provider.
        if (provider == APIProvider::appleIntelligence)
            message = *AppleIntelligenceService::unavailableMessage(bed->onDeviceModel);
        bed->start();
        QVERIFY(bed->begin());
        // True asks for AI notes along with the stop. The answer false comes before anything is
        // stopped, so the user can complete the setup and finish the same recording later.
        QCOMPARE(bed->finish(true), std::optional(false));
        QCOMPARE(session().userFeedbackMessage(), std::optional(message));
        QVERIFY(session().isRecording());
        QVERIFY(session().activeMeetingNoteId());
        // No request arrived, so the refusal comes from the settings alone and not from an error
        // the server sent back.
        QVERIFY(bed->server.requests().isEmpty());
    }

    // The two faults fail at different points: a locked file can't be written, while with an
    // unreadable note updates would still go through. The second row guards against a save that
    // writes without having been able to read.
    void aFailedSaveKeepsTheMeetingActive_data() {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("notes file locked") << false;
        QTest::newRow("note unreadable, updates possible") << true;
    }
    void aFailedSaveKeepsTheMeetingActive() {
        QFETCH(bool, unreadable);
        const auto id = bed->start();
        QVERIFY(bed->begin());
        // Written through the store, behind the session's back. It is compared again at the end,
        // to show that the late save keeps a field the session was never given.
        const QString chat = QStringLiteral(R"([{"id":"x","text":"Hi","isFromUser":true,)"
                                            R"("timestamp":"2025-01-05T14:03:00Z"}])");
        std::optional<Result<void>> stored;
        bed->store.manager().updateAIConversation(*id, chat, &bed->server, [&](Result<void> r) { stored = r; });
        // Waits for the callback and for success together, so a failed write shows here as a
        // timeout and not later as a lost chat.
        QTRY_VERIFY(stored && stored->ok());
        session().userNotes = QStringLiteral("Do not lose this");
        session().meetingTitle = QStringLiteral("Budget");
        {
            // Lives only to the end of this block, so the stop meets the fault and the save
            // further down finds the file usable again.
            const auto fault = unreadable ? StoreFault::unreadableNotes(bed->store.path())
                                          : StoreFault::lock(bed->store.path());
            QVERIFY(fault.isActive());
            QCOMPARE(bed->finish(false), std::optional(false));
        }
        QCOMPARE(session().userFeedbackMessage(), std::optional(saveFailure));
        QCOMPARE(session().activeMeetingNoteId(), id);
        QCOMPARE(session().userNotes(), QStringLiteral("Do not lose this"));
        QCOMPARE(session().meetingTitle(), QStringLiteral("Budget"));
        // The failed save doesn't undo the stop: the meeting is kept in memory, stopped, and waits
        // for another save.
        QVERIFY(!session().isRecording());

        // Neither a new meeting nor another meeting's resume may replace it.
        QCOMPARE(bed->start(), id);
        QCOMPARE(session().userNotes(), QStringLiteral("Do not lose this"));
        // Has an id but was never stored. The session must turn it away because a meeting is held,
        // and keep its own title rather than take this note's empty one.
        Note other;
        other.id = QUuid::createUuid();
        QCOMPARE(bed->resume(other), std::nullopt);
        QCOMPARE(session().meetingTitle(), QStringLiteral("Budget"));

        // With the fault gone the same meeting is saved without a new stop, and only this success
        // lets the session release it.
        QCOMPARE(bed->await<bool>([&](auto done) { session().saveIfIdle(done); }), std::optional(true));
        QVERIFY(!session().activeMeetingNoteId());
        const auto saved = bed->storedNote(*id);
        QCOMPARE(saved->userNotes, QStringLiteral("Do not lose this"));
        QCOMPARE(saved->aiConversation, chat);
    }

    // Resume Recording on a meeting whose save failed saves it first, then
    // records it again; on a full disk it is refused at once, with the reason,
    // as a new meeting is, and the meeting stays as it was.
    void aMeetingWhoseSaveFailedResumesOnceSaved_data() {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("room on the disk") << false;
        QTest::newRow("disk full") << true;
    }
    void aMeetingWhoseSaveFailedResumesOnceSaved() {
        QFETCH(bool, diskFull);
        const auto id = recordTypedMeeting();
        // A missing id ends the case here, since the later dereferences of id rely on it.
        QVERIFY(id);
        {
            const auto lock = StoreFault::lock(bed->store.path());
            QVERIFY(lock.isActive());
            QCOMPARE(bed->finish(false), std::optional(false));
        }
        QVERIFY(session().holdsStoppedMeeting());
        // Set only now, because a full disk from the start would have refused the recording this
        // case needs.
        m_diskFull = diskFull;
        // Carries nothing but the id, so the typed notes checked below must come from the session;
        // a resume that loaded this copy would blank them.
        Note shown;
        shown.id = *id;
        QCOMPARE(bed->resume(shown), diskFull ? std::nullopt : id);
        QCOMPARE(session().activeMeetingNoteId(), id);
        QCOMPARE(session().userNotes(), QStringLiteral("Do not lose this"));
        if (diskFull) {
            QCOMPARE(session().userFeedbackMessage(),
                     std::optional(QStringLiteral(
                         "The disk is full, so nothing can be recorded. Free some disk space, then try again.")));
            // Separates a refusal from other reasons for an empty answer; the meeting is still
            // held as stopped, so it can be resumed once there is room.
            QVERIFY(session().startWasRefused());
            QVERIFY(!session().isRecording());
            QVERIFY(session().holdsStoppedMeeting());
            return;
        }
        QVERIFY(session().isRecording());
        // Read while the new recording runs and before its stop, which shows that the resume
        // itself saved the notes.
        QCOMPARE(bed->storedNote(*id)->userNotes, QStringLiteral("Do not lose this"));
        QCOMPARE(bed->finish(false), std::optional(true));
    }

    // A quit saves again a meeting whose save failed. From the quit's
    // request no meeting starts or resumes, and the user reads why; saved, the
    // quit ends and starts stay refused until the program has ended. When the
    // save fails again the quit is called off: the session keeps the meeting,
    // and starts are allowed again.
    void aQuitSavesAMeetingWhoseSaveFailedAndRefusesStarts_data() {
        QTest::addColumn<bool>("storeFree");
        QTest::newRow("the store writes again") << true;
        QTest::newRow("the store still refuses") << false;
    }
    void aQuitSavesAMeetingWhoseSaveFailedAndRefusesStarts() {
        QFETCH(bool, storeFree);
        const auto id = recordTypedMeeting();
        QVERIFY(id);
        // Not confined to a block, unlike in the cases above, because one row frees the file
        // before the quit and the other only after the quit was called off.
        auto lock = StoreFault::lock(bed->store.path());
        QVERIFY(lock.isActive());
        QCOMPARE(bed->finish(false), std::optional(false));
        QVERIFY(session().holdsStoppedMeeting());
        if (storeFree)
            lock.release();

        // Stays empty until the quit has answered, which tells a pending quit from one that
        // answered false.
        std::optional<bool> quit;
        session().finishBeforeQuit([&](bool saved) { quit = saved; }, 20s);
        QVERIFY(session().isQuitting());
        // Clears the message left by the failed save, so the text compared next must come from the
        // refused start.
        session().userFeedbackMessage = std::nullopt;
        QCOMPARE(bed->start(), std::nullopt);
        QCOMPARE(session().userFeedbackMessage(), std::optional(quitting));
        Note shown;
        shown.id = *id;
        // Even the session's own meeting, which a resume would otherwise save and record again, is
        // refused during a quit.
        QCOMPARE(bed->resume(shown), std::nullopt);
        QVERIFY(session().startWasRefused());
        // Waits longer than the 20 seconds the quit itself is given, so a quit that uses its whole
        // limit still answers in time.
        QTRY_VERIFY_WITH_TIMEOUT(quit.has_value(), 30000);
        QCOMPARE(*quit, storeFree);
        QVERIFY(!session().isRecording());
        // After a successful save the flag stays set, though the quit has answered; after a failed
        // one it is cleared, which is what lets the resume below go through.
        QCOMPARE(session().isQuitting(), storeFree);
        if (storeFree) {
            QVERIFY(!session().activeMeetingNoteId());
            QCOMPARE(bed->storedNote(*id)->userNotes, QStringLiteral("Do not lose this"));
            QCOMPARE(bed->start(), std::nullopt);
            return;
        }
        QVERIFY(session().holdsStoppedMeeting());
        QCOMPARE(session().userNotes(), QStringLiteral("Do not lose this"));
        // Freed only after the failed quit was checked, so that the resume can save the held
        // meeting before it records.
        lock.release();
        QVERIFY(!session().tellIfNoRoomToRecord());
        QCOMPARE(bed->resume(shown), id);
        QVERIFY(session().isRecording());
        QCOMPARE(bed->finish(false), std::optional(true));
    }

    // A meeting whose start was under way when a quit was asked for never
    // records: the user reads why, and its empty note goes.
    void aStartUnderWayWhenAQuitIsAskedDoesNotRecord() {
        const auto id = bed->start();
        QVERIFY(id);
        std::optional<bool> quit;
        session().finishBeforeQuit([&](bool saved) { quit = saved; }, 20s);
        // Compared without waiting: nothing is recorded yet, so the quit must answer before
        // finishBeforeQuit returns.
        QCOMPARE(quit, std::optional(true));
        // The meeting was started before the quit was asked for, so begin has to check for a quit
        // itself; the check made in start came too early.
        QVERIFY(!bed->begin());
        QCOMPARE(session().userFeedbackMessage(), std::optional(quitting));
        QVERIFY(!session().isRecording() && !session().isStartingMeeting());
        QVERIFY(!session().activeMeetingNoteId());
        QTRY_COMPARE(bed->storedNotes().size(), 0);
    }

    // Both rows reach the stop with an id but no row behind it, one because the row was deleted
    // and one because it was never written.
    void aMissingNoteIsWrittenAgainOnSave_data() {
        QTest::addColumn<bool>("insertFails");
        QTest::newRow("deleted while recording") << false;
        QTest::newRow("first insert refused") << true;
    }
    void aMissingNoteIsWrittenAgainOnSave() {
        QFETCH(bool, insertFails);
        std::optional<QUuid> id;
        {
            // Taken in both rows and given back at once when the insert should succeed, so the
            // lock has a single scope that ends after the wait for the write.
            auto lock = StoreFault::lock(bed->store.path());
            QVERIFY(lock.isActive());
            if (!insertFails)
                lock.release();
            id = bed->start();
            // The start does not wait for its row: the file is held until the row's write gave up.
            QTRY_VERIFY_WITH_TIMEOUT(!bed->store.notifier().hasPendingWrites(), 20000);
        }
        QVERIFY(id);
        QVERIFY(bed->begin());
        if (!insertFails) {
            // Deleted through the store and not the session, which goes on recording a meeting
            // whose row has gone. The wait makes sure the deletion is done before the row is
            // looked for.
            bed->store.notifier().deleteNote(*id);
            bed->store.notifier().waitForPendingWrites();
        }
        QVERIFY(!bed->storedNote(*id));
        session().userNotes = QStringLiteral("Still here");
        // Counted from here, so a creation already posted for the start doesn't matter: the save
        // must add exactly one.
        const int createdBefore = bed->postedCount("NoteCreated");
        QCOMPARE(bed->finish(false), std::optional(true));
        const auto saved = bed->storedNote(*id);
        QVERIFY(saved);
        QCOMPARE(saved->userNotes, QStringLiteral("Still here"));
        QCOMPARE(saved->title, QStringLiteral("Untitled Meeting"));
        // The rewritten row must lead to the recording too, or the audio would be lost to the user
        // although the notes survived.
        QVERIFY(QFileInfo(saved->recordingPath).isDir());
        QCOMPARE(bed->postedCount("NoteCreated"), createdBefore + 1);
        QVERIFY(!session().activeMeetingNoteId());
    }

    void aStartHeldByTheStoreLosesNothing_data() {
        QTest::addColumn<bool>("fileHeld");
        QTest::newRow("the store's queue busy, as with a long check") << false;
        QTest::newRow("the file held by another program until the row's write gives up") << true;
    }
    // The store can't come to the meeting's row yet: the meeting is the
    // session's at once and records before its row is written, a second start
    // opens the same meeting, and what is typed meanwhile is stored with it.
    void aStartHeldByTheStoreLosesNothing() {
        // The two ways of holding differ in the outcome: a busy queue writes the row once
        // released, whereas a held file makes that first write give up, so the row has to come
        // from the stop.
        QFETCH(bool, fileHeld);
        std::optional<QUuid> id;
        if (fileHeld) {
            auto lock = StoreFault::lock(bed->store.path());
            QVERIFY(lock.isActive());
            id = startAndTypeWhileHeld();
            // Must stay inside this block. Were the lock to end while the write was still trying,
            // the row would be written after all and the refused write not tested.
            QTRY_VERIFY_WITH_TIMEOUT(!bed->store.notifier().hasPendingWrites(), 20000);
        } else {
            HeldStoreQueue busy(bed->store.manager());
            id = startAndTypeWhileHeld();
            // Still held: the recording never waited for the store.
            QVERIFY(bed->store.notifier().hasPendingWrites());
            busy.release();
            // The row is written only after the release, and the session learns of it through the
            // event loop, which this wait keeps running.
            QTRY_VERIFY(session().hasCreatedNoteForCurrentSession());
        }
        QVERIFY(id);
        QCOMPARE(bed->finish(false), std::optional(true));
        const auto saved = bed->storedNote(*id);
        QVERIFY(saved);
        QCOMPARE(saved->userNotes, QStringLiteral("Typed while the store was held"));
        QVERIFY(QFileInfo(saved->recordingPath).isDir());
        // Catches a stop that inserts a second row beside one written late.
        QCOMPARE(bed->storedNotes().size(), 1);
        QVERIFY(!session().activeMeetingNoteId());
    }

    // A store that can't keep meetings (a damaged, read-only or unopened file)
    // refuses a start and a resume before anything records, saying why.
    void aStoreThatCannotKeepMeetingsRefusesTheStart() {
        // Stored before the problem is set, so the resume below has a real meeting to refuse and
        // the last count has a row to find.
        Note earlier = StoreFixtures::makeNote(QStringLiteral("Earlier"), QStringLiteral("Earlier words"));
        QVERIFY(StoreFixtures::saveAndWait(bed->store.notifier(), earlier));
        const Error problem = OpenProblem::damaged(bed->store.path());
        // Only the reported problem is set; the file stays intact, which is why its rows can still
        // be read at the end.
        bed->store.notifier().openProblem = problem;
        const QString refusal = QStringLiteral("Recording did not start, so nothing was recorded. ") + problem.description;
        QCOMPARE(bed->start(), std::nullopt);
        QCOMPARE(session().userFeedbackMessage(), std::optional(refusal));
        // Cleared so that the second comparison proves the resume gives the reason itself.
        session().userFeedbackMessage = std::nullopt;
        QCOMPARE(bed->resume(earlier), std::nullopt);
        QCOMPARE(session().userFeedbackMessage(), std::optional(refusal));
        QVERIFY(!session().isStartingMeeting());
        QVERIFY(!session().activeMeetingNoteId());
        QVERIFY(!bed->manager->isRecording());
        QCOMPARE(bed->postedCount("MeetingStatusChanged"), 0);
        QCOMPARE(bed->storedNotes().size(), 1);
    }

    // The store refused the new meeting's row and the recording could not
    // start: nothing is left to remove, and no failed removal is told.
    void aFailedStartOverARefusedRowLeavesNoError() {
        auto lock = StoreFault::lock(bed->store.path());
        QVERIFY(lock.isActive());
        bed->microphoneDevice.present = false;
        QVERIFY(bed->start());
        // The write has to give up before the lock goes, or the row might be stored and there
        // would be something to remove.
        QTRY_VERIFY_WITH_TIMEOUT(!bed->store.notifier().hasPendingWrites(), 20000);
        lock.release();
        QVERIFY(!bed->begin());
        bed->store.notifier().waitForPendingWrites();
        // An error is expected here, left by the refused row. The case only rules out that
        // removing a row that never existed replaced it with a complaint that the note was not
        // found.
        const auto error = bed->store.notifier().error();
        QVERIFY(error);
        QVERIFY2(!error->description.contains(QStringLiteral("not found")), qPrintable(error->description));
        QVERIFY(bed->storedNotes().isEmpty());
    }

    // The file was held while the meeting started, so its row was refused;
    // once the file is free the checkpoint writes the row, and a crash before
    // the stop (the session gone without its final save) keeps the meeting.
    void aMeetingWhoseFirstRowWasRefusedSurvivesACrash() {
        // The earlier testbed goes first: the next one's files would be in its temporary home.
        bed.reset();
        // Built with a checkpoint delay of 50 ms, so that the checkpoint runs within the case; the
        // other cases keep the testbed's own delay.
        bed = std::make_unique<SessionTestbed>(*audio,
                                               SessionTestbed::Options{.checkpointDelay = 50ms,
                                                                       .lateResultsLimit = 250ms,
                                                                       .storeBusyTimeout = shortStoreWait});
        std::optional<QUuid> id;
        {
            auto lock = StoreFault::lock(bed->store.path());
            QVERIFY(lock.isActive());
            id = bed->start();
            QTRY_VERIFY_WITH_TIMEOUT(!bed->store.notifier().hasPendingWrites(), 20000);
        }
        QVERIFY(id);
        // Confirms that the first write was refused; otherwise the checkpoint would merely update
        // a row and not have to create it.
        QVERIFY(!bed->storedNote(*id));
        QVERIFY(bed->begin());
        session().meetingTitle = QStringLiteral("Budget");
        // Moves the testbed's clock instead of waiting, and must come before the last typing, so
        // that the checkpoint which stores the text also stores the 90 seconds.
        bed->clock.advance(90s);
        const QString typed = QStringLiteral("Typed before the crash");
        session().userNotes = typed;
        // The text is compared as well as the row, because an earlier checkpoint may have created
        // the row before this was typed.
        QTRY_VERIFY_WITH_TIMEOUT(bed->storedNote(*id) && bed->storedNote(*id)->userNotes == typed, 20000);
        // Both are dropped without a finish, so what the store holds afterwards can come only from
        // the checkpoints. The wait that follows lets writes already queued come to an end.
        bed->registeredSession.reset();
        bed->session.reset();
        bed->store.notifier().waitForPendingWrites();
        const auto row = bed->storedNote(*id);
        QVERIFY(row);
        QCOMPARE(row->title, QStringLiteral("Budget"));
        QVERIFY2(row->totalMeetingTime >= 90, qPrintable(QString::number(row->totalMeetingTime)));
        QVERIFY(QFileInfo(row->recordingPath).isDir());
        QCOMPARE(bed->storedNotes().size(), 1);
    }

    // The result of finish and the number of rows are separate columns because they can differ:
    // with empty notes finish answers false, and yet a note is stored.
    void aSessionWithoutANoteCreatesOne_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("stored");
        QTest::newRow("with notes") << "Typed before any start" << false << true << 1;
        QTest::newRow("empty") << "" << false << false << 1;
        QTest::newRow("insert refused") << "Typed before any start" << true << false << 0;
    }
    void aSessionWithoutANoteCreatesOne() {
        QFETCH(QString, notes);
        QFETCH(bool, locked);
        QFETCH(bool, saved);
        QFETCH(int, stored);
        session().userNotes = notes;
        session().meetingTitle = QString();
        // Locked in each row and released at once where the insert may succeed. The second release
        // below then finds nothing held, so releasing twice has to be harmless.
        auto lock = StoreFault::lock(bed->store.path());
        QVERIFY(lock.isActive());
        if (!locked)
            lock.release();
        QCOMPARE(bed->finish(false), std::optional(saved));
        lock.release();
        QCOMPARE(bed->storedNotes().size(), stored);
        // A refused insert must not announce a note: the count of notifications equals the count
        // of rows, 1 and 1 or 0 and 0.
        QCOMPARE(bed->postedCount("NoteCreated"), stored);
        if (stored) {
            const auto note = bed->storedNotes().first();
            QCOMPARE(note.title, QStringLiteral("Untitled Meeting"));
            QCOMPARE(note.userNotes, notes);
            // Nothing was recorded, so there is no folder to point to; the note gets this fixed
            // name under the current directory instead.
            QCOMPARE(note.recordingPath, QDir::current().absoluteFilePath("OngoingRecording_Error"));
            QCOMPARE(session().currentSessionNoteId(), std::optional(note.id));
        }
    }

    void resumeWhileAMeetingIsActive_data() {
        QTest::addColumn<bool>("sameNote");
        QTest::newRow("same meeting") << true;
        QTest::newRow("another meeting") << false;
    }
    void resumeWhileAMeetingIsActive() {
        QFETCH(bool, sameNote);
        Note other;
        other.title = QStringLiteral("Other");
        QVERIFY(StoreFixtures::saveAndWait(bed->store.notifier(), other));
        const auto id = bed->start();
        QVERIFY(bed->begin());
        session().userNotes = QStringLiteral("Running");
        // Kept to compare after the resume: the same service object means that the running
        // recording was neither stopped nor replaced.
        auto* service = bed->manager->recordingService();
        // The same meeting is passed as its stored copy, which lacks what was typed since, so
        // taking over its texts would lose the word Running.
        Note target = sameNote ? *bed->storedNote(*id) : other;

        const auto answer = bed->resume(target);
        if (sameNote) {
            QCOMPARE(answer, id);
            QVERIFY(!session().userFeedbackMessage());
        } else {
            QCOMPARE(answer, std::nullopt);
            QCOMPARE(session().userFeedbackMessage(),
                     std::optional<QString>(
                         "Another meeting is already active. Open it before resuming a different "
                         "meeting."));
        }
        QCOMPARE(bed->manager->recordingService(), service);
        QCOMPARE(session().activeMeetingNoteId(), id);
        QCOMPARE(session().userNotes(), QStringLiteral("Running"));
        QVERIFY(!session().isResumingMeeting());
        // Neither row may announce a resume: one is already recording and the other is refused.
        QCOMPARE(bed->postedCount("PreparingToResumeMeeting"), 0);
    }

    // The list's copy of a note carries no texts; resuming it starts from the
    // stored ones, and the meeting's save keeps them.
    void aResumeOfAListedNoteStartsFromItsStoredTexts() {
        Note note;
        note.title = QStringLiteral("Listed");
        note.userNotes = QStringLiteral("Listed notes");
        note.formattedNotes = QStringLiteral("# Listed summary");
        note.rawTranscript = QStringLiteral("Said before");
        QVERIFY(StoreFixtures::saveAndWait(bed->store.notifier(), note));
        const auto listed = StoreFixtures::listedAfresh(bed->store.notifier(), note.id);
        QVERIFY(listed);
        // The case rests on this: were the texts already in the listed copy, the resume could take
        // them from there and never read the store.
        QVERIFY(!listed->textsLoaded);

        QCOMPARE(bed->resume(*listed), std::optional(note.id));
        QCOMPARE(session().userNotes(), note.userNotes);
        QCOMPARE(session().aiSummary(), note.formattedNotes);
        // Only contained and not equal, since the session may add to the earlier transcript; what
        // matters is that the old words are still there.
        QVERIFY(session().finalTranscript().contains(note.rawTranscript));
        QCOMPARE(bed->finish(false), std::optional(true));
        const auto after = *bed->storedNote(note.id);
        QCOMPARE(after.userNotes, note.userNotes);
        QCOMPARE(after.formattedNotes, note.formattedNotes);
        QVERIFY(after.rawTranscript.contains(note.rawTranscript));
    }

    void aResumeThatCannotRecordLeavesTheNoteAlone() {
        Note note;
        note.title = QStringLiteral("Saved");
        note.userNotes = QStringLiteral("Saved notes");
        note.totalMeetingTime = 30;
        QVERIFY(StoreFixtures::saveAndWait(bed->store.notifier(), note));
        // Read back from the store, so that both sides of the comparison at the end have been
        // through the same write and read.
        const auto before = *bed->storedNote(note.id);
        bed->microphoneDevice.present = false;
        QCOMPARE(bed->resume(note), std::nullopt);
        QCOMPARE(
            session().userFeedbackMessage(),
            std::optional(RecordingError{RecordingError::Case::noMicrophonePermission, {}}.description()));
        QVERIFY(!session().activeMeetingNoteId());
        QVERIFY(!session().isStartingMeeting());
        QVERIFY(!session().isResumingMeeting());
        // The title had been taken from the note, or might have been; after the failure the
        // session must show the default again and not the note it gave up.
        QCOMPARE(session().meetingTitle(), QStringLiteral("Untitled Meeting"));
        const auto after = *bed->storedNote(note.id);
        QCOMPARE(after.userNotes, before.userNotes);
        // An unchanged time of update shows that the note was not written at all, which equal
        // texts alone would not.
        QCOMPARE(after.updatedAt, before.updatedAt);
    }

    void saveIfIdleNeedsAnIdleActiveMeeting() {
        // Asked first with no meeting and then with one that is recording. Both answer false, and
        // the second must leave the recording running.
        QCOMPARE(bed->await<bool>([&](auto done) { session().saveIfIdle(done); }), std::optional(false));
        bed->start();
        QVERIFY(bed->begin());
        QCOMPARE(bed->await<bool>([&](auto done) { session().saveIfIdle(done); }), std::optional(false));
        QVERIFY(session().isRecording());
    }

    void aMutedMicrophoneStaysMutedAfterAPause() {
        bed->start();
        QVERIFY(bed->begin());
        session().toggleMicrophone();
        QVERIFY(session().isMicMuted());
        // Looks at the recording service as well as the session, because a flag that is right only
        // in the session would still let sound through.
        QVERIFY(bed->manager->recordingService()->isMicrophoneMuted());
        session().pauseRecording();
        // The pause takes effect later and is polled, while the resume is expected to show at
        // once. Resuming before the pause had taken hold would test nothing.
        QTRY_VERIFY(session().isPaused());
        session().resumeRecording();
        QVERIFY(!session().isPaused());
        QVERIFY(bed->manager->recordingService()->isMicrophoneMuted());
    }

    void aSummaryOnItsOwnFillsTheNotesAndTitlesAnUntitledMeeting_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("untitled") << "Untitled Meeting"
                                  << "Budget review";
        QTest::newRow("own title") << "Board"
                                   << "Board";
    }
    // Runs the summary with no start or recording, so it works on the session's texts alone, with
    // a transcript that is empty.
    void aSummaryOnItsOwnFillsTheNotesAndTitlesAnUntitledMeeting() {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        bed->server.script("/v1/chat/completions", FakeOpenAIServer::chatContent("## Notes\n- Budget"));
        // Changes the scripted answer once a request has arrived, so the first gets the summary
        // and the next one the title. The title comes in quotation marks, which must not end up in
        // the meeting's title.
        QObject::connect(&bed->server, &FakeOpenAIServer::requestReceived, &bed->server, [this] {
            bed->server.script("/v1/chat/completions", FakeOpenAIServer::chatContent("\"Budget review\""));
        });
        session().meetingTitle = title;
        session().userNotes = QStringLiteral("Ask about the budget");
        session().meetingPromptOverride = QStringLiteral("{{meeting_title}}: {{user_notes}} / {{transcript}}");
        bool shownAsGenerating = false;
        // Remembers any moment at which the flag was true; looking only after the end would miss
        // one that was set and cleared again.
        const auto watching =
            session().isGeneratingAISummary.subscribe([&](bool generating) { shownAsGenerating |= generating; });
        bool done = false;
        session().generateAISummary([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QCOMPARE(session().aiSummary(), QStringLiteral("## Notes\n- Budget"));
        QCOMPARE(session().meetingTitle(), expected);
        QVERIFY(!shownAsGenerating);
        const auto requests = bed->server.requests();
        // A title of the user's own, Board, needs the summary request only. Untitled Meeting needs
        // a second one, which turns it into Budget review.
        QCOMPARE(requests.size(), expected == title ? 1 : 2);
        const QString prompt =
            requests.first().json().value("messages").toArray().first().toObject().value("content").toString();
        // Shows the placeholders filled in: for the second row the prompt reads "Board: Ask about
        // the budget / " and then the sentence that stands in for a missing transcript.
        QCOMPARE(prompt, title + QStringLiteral(": Ask about the budget / ") + NotesPrompt::noTranscriptSentence);
    }

    void theClockRunsOnceAfterARepeatedStart() {
        bed->start();
        QVERIFY(bed->begin());
        session().startTimer();
        session().startTimer();
        QCoreApplication::processEvents(); // both starts have replaced the running clock
        int ticks = 0;
        const auto counting = session().recordingTimeString.subscribe([&](const QString&) { ++ticks; });
        // Drops whatever was counted while subscribing, so that ticks and the timer below start
        // together.
        ticks = 0;
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 20000);
        // One clock ticks at most once a second, however late; two tick twice as often.
        const qint64 wholeSeconds = clock.elapsed() / 1000;
        // With one clock the third tick comes after more than 2 seconds, so 3 is within 2 + 1.
        // With two clocks it comes after about 1 second, where the limit is 1 + 1, and the check
        // fails.
        QVERIFY2(ticks <= wholeSeconds + 1,
                 qPrintable(QStringLiteral("%1 ticks in %2 s").arg(ticks).arg(wholeSeconds)));
    }
};

// Supplies main with the application and event loop the waits depend on. The moc file is included
// after it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(tst_MeetingSessionCases)
#include "tst_MeetingSessionCases.moc"
