#include "store/StoreFixtures.h"
#include "store/TestStore.h"
#include "transcription/RecordingManagerTestbed.h"

#include "session/MeetingEnd.h"

#include "audio/AudioChunk.h"
#include "platform/Paths.h"
#include "store/DatabaseNotifier.h"
#include "support/ManualClock.h"
#include "support/PostedWork.h"
#include "transcription/ChunkLedger.h"

#include <QDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString ownRecording = QStringLiteral("/Recording_own");
// How long before a quit's deadline the finish's waits end, for its save to be answered.
constexpr auto reserve = std::chrono::milliseconds(1000);

// A recording folder an earlier run left with its one chunk handed to
// transcription and never answered.
QString unansweredFolder(const QString& name) {
    const QDir folder(QDir(Paths::homeDocumentsDirectory()).filePath(name));
    folder.mkpath(QStringLiteral("."));
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60);
    ChunkLedger ledger;
    ledger.handed(folder.path(),
                  AudioChunk{QUrl::fromLocalFile(folder.filePath(QStringLiteral("system_audio_0.wav"))),
                             QUrl::fromLocalFile(folder.filePath(QStringLiteral("mic_audio_0.wav"))), start,
                             start.addSecs(1), false, false},
                  0);
    return folder.path();
}

} // namespace

// The decisions of a meeting's end over a session the test plays: the
// meeting's state, and its checkpoints, notes and saves, each answered when
// the test says; the stopped recording owes results while `owed`. Its waits
// run on a clock the test moves; the recording manager (the stored gate, the
// model becoming ready) and the notes file are real.
class tst_MeetingEnd : public QObject {
    Q_OBJECT

    // What the session did and was asked, in order.
    struct Played {
        MeetingEnd::State state;
        QSet<QString> own{ownRecording};
        bool owed = false;
        QList<std::function<void(bool)>> checkpoints;
        QList<std::function<void()>> notes;
        QList<std::function<void(bool)>> saves;
        // The store answers each save at once, with success.
        bool savesAnswered = false;
        QList<bool> lastResults;
        QList<bool> finished;
        QList<QSet<QUuid>> completing;
    };

    std::unique_ptr<RecordingManagerTestbed> bed;
    std::unique_ptr<RecordingManager> manager;
    std::unique_ptr<TestStore> store;
    std::unique_ptr<ManualClock> clock;
    Played played;
    std::unique_ptr<MeetingEnd> end;
    const QUuid meeting = QUuid::createUuid();

    void makeEnd() {
        end = std::make_unique<MeetingEnd>(
            MeetingEnd::Services{.recordingManager = *manager,
                                 .databaseManager = store->manager(),
                                 .notifier = store->notifier(),
                                 .lastResults = {[this] { return played.owed; }, [] { return 30s; }},
                                 .lateResultsLimit = std::nullopt,
                                 .timers = clock->timers(),
                                 .saveReserve = reserve},
            MeetingEnd::Meeting{
                .state = [this] { return played.state; },
                .ownRecordings = [this] { return played.own; },
                .writeCheckpoint =
                    [this](std::function<void(bool)> written) { played.checkpoints.append(written); },
                .lastResultsIn = [this](bool waited) { played.lastResults.append(waited); },
                .writeNotes = [this](std::function<void()> done) { played.notes.append(done); },
                .save =
                    [this](bool, std::function<void(bool)> saved) {
                        played.saves.append(saved);
                        if (played.savesAnswered)
                            saved(true);
                    },
                .finished =
                    [this](bool saved) {
                        played.finished.append(saved);
                        // As the session closes a saved meeting.
                        if (saved)
                            played.state.active.reset();
                    },
                .completing = [this](const QSet<QUuid>& ids) { played.completing.append(ids); }});
    }

    // The meeting records into its own recording, its row kept by checkpoints.
    void recording() {
        played.state = MeetingEnd::State();
        played.state.recording = true;
        played.state.checkpointing = true;
        played.state.active = meeting;
        played.state.sessionNote = meeting;
    }
    // The recording stopped: the finish begins, then waits for its last results.
    void finishing(bool writesNotes, std::function<void(bool)> done = {}) {
        QVERIFY(end->begin(writesNotes, std::move(done)));
        played.state.recording = false;
        played.state.checkpointing = false;
        end->recordingStopped();
    }
    // What a quit told, and how long after its request.
    struct QuitSeen {
        QList<bool> told;
        std::optional<std::chrono::milliseconds> endedAfter;
    };
    // Asks for a quit with `limit`; what it tells goes into `seen`.
    bool quitInto(QuitSeen& seen, std::chrono::milliseconds limit) {
        return end->quit(
            [this, &seen, askedAt = clock->now()](bool saved) {
                seen.told.append(saved);
                seen.endedAfter = clock->now() - askedAt;
            },
            limit);
    }
    bool everCompleting(const QUuid& id) const { return completingSince(0, id); }
    // Told as being completed since the `told`th time the notes being completed were told.
    bool completingSince(qsizetype told, const QUuid& id) const {
        return std::any_of(played.completing.begin() + told, played.completing.end(),
                           [&](const QSet<QUuid>& ids) { return ids.contains(id); });
    }

private slots:
    void init() {
        bed = std::make_unique<RecordingManagerTestbed>();
        manager = bed->makeManager();
        store = std::make_unique<TestStore>();
        store->openWithNotifier();
        clock = std::make_unique<ManualClock>();
        played = Played();
        makeEnd();
        recording();
    }
    void cleanup() {
        end.reset();
        store.reset();
        manager.reset();
        bed.reset();
        clock.reset();
    }

    // The ledger marks a chunk answered only once its words are in the notes
    // file: through the recording meeting's checkpoint, the finishing one's
    // final save, or the saved one's late writes. Else never, so the next
    // start transcribes it again.
    void aChunksWordsCountAsStoredOnceTheStoreHasThem_data() {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("recording");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("stored");
        QTest::newRow("checkpoint written") << "checkpoint" << ownRecording << true << true;
        QTest::newRow("checkpoint failed") << "checkpoint" << ownRecording << false << false;
        QTest::newRow("final save in") << "final save" << ownRecording << true << true;
        QTest::newRow("final save failed") << "final save" << ownRecording << false << false;
        QTest::newRow("late write in") << "late writer" << ownRecording << true << true;
        QTest::newRow("another meeting's recording")
            << "checkpoint" << QStringLiteral("/Recording_other") << true << false;
        QTest::newRow("a saved meeting nothing follows") << "nothing" << ownRecording << true << false;
    }
    void aChunksWordsCountAsStoredOnceTheStoreHasThem() {
        QFETCH(QString, holder);
        QFETCH(QString, recording);
        QFETCH(bool, written);
        QFETCH(bool, stored);
        bool told = false;
        const auto answered = [&] { end->afterWordsStored(recording, [&] { told = true; }); };
        if (holder == "checkpoint") {
            answered();
            QVERIFY(!told);
            for (const auto& checkpoint : std::as_const(played.checkpoints))
                checkpoint(written);
        } else if (holder == "final save") {
            played.owed = true;
            finishing(false);
            answered();
            played.owed = false;
            clock->advance(250ms);
            QCOMPARE(played.saves.size(), 1);
            QVERIFY(!told);
            played.saves[0](written);
        } else {
            const Note note = StoreFixtures::makeNote(QStringLiteral("Budget"));
            QVERIFY(StoreFixtures::saveAndWait(store->notifier(), note).ok());
            played.state.sessionNote = note.id;
            finishing(false);
            QCOMPARE(played.saves.size(), 1);
            played.saves[0](true);
            QCOMPARE(played.finished, QList<bool>{true});
            if (holder == "nothing")
                end->stopFollowing(note.id);
            // Said after the save, by the model still at work on the last chunk.
            emit manager->resultArrived({QStringLiteral("Ship on Friday"), QDateTime::currentDateTimeUtc(),
                                         false, 0, QStringLiteral("mic"), false, recording});
            answered();
            // Not before the write of its words lands.
            QVERIFY(!told);
            store->notifier().waitForPendingWrites();
        }
        runPostedWork();
        QCOMPARE(told, stored);
        if (recording != ownRecording)
            QVERIFY(played.checkpoints.isEmpty());
    }

    // The save waits for the stopped recording's last results, then for the
    // AI notes when asked, or for a quit's deadline to give them up.
    void aFinishSavesOnceItsLastResultsAndNotesAreIn_data() {
        QTest::addColumn<bool>("writesNotes");
        QTest::addColumn<bool>("quit");
        QTest::newRow("without notes") << false << false;
        QTest::newRow("with notes") << true << false;
        QTest::newRow("with notes a quit gives up") << true << true;
    }
    void aFinishSavesOnceItsLastResultsAndNotesAreIn() {
        QFETCH(bool, writesNotes);
        QFETCH(bool, quit);
        QList<bool> told;
        played.owed = true;
        finishing(writesNotes, [&](bool saved) { told.append(saved); });
        clock->advance(10s);
        QVERIFY(played.lastResults.isEmpty() && played.notes.isEmpty() && played.saves.isEmpty());
        QVERIFY(end->isFinishing());
        QCOMPARE(end->writesNotes(), writesNotes);

        played.owed = false;
        clock->advance(250ms);
        QCOMPARE(played.lastResults, QList<bool>{true});
        QCOMPARE(played.notes.size(), writesNotes ? 1 : 0);
        QCOMPARE(played.saves.size(), writesNotes ? 0 : 1);
        if (writesNotes && quit) {
            QVERIFY(end->quit([&](bool saved) { told.append(saved); }, 3s));
            // Saved with the reserve left for the store to answer by the deadline.
            clock->advance(3s - reserve - 1ms);
            QVERIFY(played.saves.isEmpty());
            clock->advance(1ms);
            QCOMPARE(played.saves.size(), 1);
            // Notes later than that change nothing stored.
            played.notes[0]();
        } else if (writesNotes) {
            clock->advance(1min);
            QVERIFY(played.saves.isEmpty());
            played.notes[0]();
        }
        QCOMPARE(played.saves.size(), 1);
        QVERIFY(told.isEmpty() && played.finished.isEmpty());
        played.saves[0](true);
        QCOMPARE(played.finished, QList<bool>{true});
        QCOMPARE(told, QList<bool>(quit ? 2 : 1, true));
        QVERIFY(!end->isFinishing());
    }

    // A quit whose save failed leaves the program running: the notes it gave
    // up may still answer during the next finish, which saves only once its
    // own notes are in.
    void notesGivenUpAtAQuitDoNotSaveALaterFinish() {
        finishing(true);
        clock->advance(250ms);
        QVERIFY(end->quit([](bool) {}, 1s));
        clock->advance(1s);
        QCOMPARE(played.saves.size(), 1);
        played.saves[0](false);
        QVERIFY(!end->isFinishing());

        recording();
        finishing(true);
        clock->advance(250ms);
        QCOMPARE(played.notes.size(), 2);
        played.notes[0]();
        QCOMPARE(played.saves.size(), 1);
        played.notes[1]();
        QCOMPARE(played.saves.size(), 2);
    }

    // A quit cuts the wait for the last results and the notes to its limit,
    // from its first call, less the reserve its save has to be answered in:
    // the meeting is saved then, with what came by then; results still owed
    // are left to come later.
    void aQuitEndsTheFinishsWaitsAtItsDeadline_data() {
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("resultsCome");
        QTest::newRow("the last results come, the notes don't") << 3000 << true;
        QTest::newRow("neither the last results nor the notes come") << 3000 << false;
        QTest::newRow("a limit shorter than the save's reserve") << 100 << false;
    }
    void aQuitEndsTheFinishsWaitsAtItsDeadline() {
        QFETCH(int, limitMs);
        QFETCH(bool, resultsCome);
        const std::chrono::milliseconds limit(limitMs);
        QList<bool> told;
        played.owed = true;
        finishing(true, [&](bool saved) { told.append(saved); });
        clock->advance(1s);
        QVERIFY(end->owesLateResults());
        // The first call saves the meeting as it stands; a later, longer limit counts for nothing.
        QVERIFY(end->quit([&](bool saved) { told.append(saved); }, limit));
        QVERIFY(!end->quit([&](bool saved) { told.append(saved); }, 1min));
        if (resultsCome) {
            clock->advance(1s);
            played.owed = false;
            clock->advance(250ms);
            QCOMPARE(played.notes.size(), 1);
        }
        // The quit came a second into the wait.
        const auto savedAt = 1s + std::max(limit - reserve, 0ms);
        if (savedAt > clock->now()) {
            clock->advance(savedAt - clock->now() - 1ms);
            QVERIFY(played.saves.isEmpty());
        }
        clock->advance(1ms);
        QCOMPARE(played.lastResults, QList<bool>{true});
        QCOMPARE(played.notes.size(), 1);
        QCOMPARE(played.saves.size(), 1);
        // Still owed: the quit waits for them only while its limit lasts.
        QCOMPARE(end->owesLateResults(), !resultsCome);
        played.saves[0](false);
        QCOMPARE(told, QList<bool>(3, false));
        QVERIFY(!end->isFinishing());
    }

    // A quit's limit is a deadline from the moment it is asked, whatever
    // phase the finish is in: with the meeting's last words owed throughout
    // and notes that never come, the quit ends at its deadline (or as the
    // recording stops, when that comes later), the meeting saved once. A
    // second, sooner request brings the end forward.
    void aQuitEndsByItsDeadlineInEveryPhase_data() {
        QTest::addColumn<QString>("phase");
        // A second request half a second after the first, with this limit; none when negative.
        QTest::addColumn<int>("soonerMs");
        QTest::addColumn<int>("endsAfterMs");
        QTest::newRow("before the stop") << "before the stop" << -1 << 3000;
        QTest::newRow("during the wait for the last results") << "during the wait" << -1 << 3000;
        QTest::newRow("during the AI notes") << "during the notes" << -1 << 3000;
        QTest::newRow("during the save") << "during the save" << -1 << 3000;
        QTest::newRow("before the stop, then sooner") << "before the stop" << 1000 << 1500;
        QTest::newRow("during the save, then sooner") << "during the save" << 1000 << 1500;
        // The stop, a second after the first request, comes after the deadline: the finish saves at once.
        QTest::newRow("before a stop later than the deadline") << "before the stop" << 0 << 1000;
    }
    void aQuitEndsByItsDeadlineInEveryPhase() {
        QFETCH(QString, phase);
        QFETCH(int, soonerMs);
        QFETCH(int, endsAfterMs);
        played.owed = true;
        played.savesAnswered = phase != "during the save";
        // As a recording that stops on its own: the finish begins, the stop comes later.
        QVERIFY(end->begin(true));
        played.state.recording = false;
        played.state.checkpointing = false;
        if (phase != "before the stop")
            end->recordingStopped();
        if (phase == "during the notes" || phase == "during the save") {
            // The wait for the last results ends at a chunk's length, the words still owed.
            clock->advance(30s);
            QCOMPARE(played.notes.size(), 1);
        }
        if (phase == "during the save") {
            played.notes[0]();
            QCOMPARE(played.saves.size(), 1);
        }

        const auto askedAt = clock->now();
        QuitSeen seen;
        QVERIFY(quitInto(seen, 3s));
        if (soonerMs >= 0) {
            clock->advance(500ms);
            QVERIFY(!end->quit([](bool) {}, std::chrono::milliseconds(soonerMs)));
        }
        clock->advance(askedAt + 1s - clock->now());
        if (phase == "before the stop")
            end->recordingStopped();
        if (phase == "during the save")
            played.saves[0](true);
        clock->advance(askedAt + std::chrono::milliseconds(endsAfterMs) - clock->now() - 1ms);
        QVERIFY(seen.told.isEmpty());
        clock->advance(1ms);
        QCOMPARE(seen.told, QList<bool>{true});
        QCOMPARE(seen.endedAfter, std::optional(std::chrono::milliseconds(endsAfterMs)));
        QCOMPARE(played.saves.size(), 1);
        QCOMPARE(played.finished, QList<bool>{true});
        QVERIFY(!end->isFinishing());
        // Still owed: they go into the saved meeting as they come.
        QVERIFY(end->owesLateResults());
    }

    // With no finish under way, a quit waits only for the words a meeting
    // this session finished still owes, until its deadline at most; the chunks
    // of earlier recordings being completed are left to the next start at once.
    void aQuitWithoutAFinishWaitsOnlyForAMeetingsOwedWords_data() {
        QTest::addColumn<bool>("meetingFinished");
        // When the owed words come; never when negative.
        QTest::addColumn<int>("wordsAfterMs");
        QTest::addColumn<int>("endsAfterMs");
        QTest::newRow("earlier recordings being completed") << false << -1 << 0;
        QTest::newRow("a finished meeting's last words come") << true << 900 << 1000;
        QTest::newRow("a finished meeting's last words don't come") << true << -1 << 3000;
    }
    void aQuitWithoutAFinishWaitsOnlyForAMeetingsOwedWords() {
        QFETCH(bool, meetingFinished);
        QFETCH(int, wordsAfterMs);
        QFETCH(int, endsAfterMs);
        played.owed = true;
        played.savesAnswered = true;
        if (meetingFinished) {
            finishing(false);
            clock->advance(30s);
            QCOMPARE(played.finished, QList<bool>{true});
        } else {
            played.state = MeetingEnd::State();
        }
        QCOMPARE(end->owesLateResults(), meetingFinished);

        const auto askedAt = clock->now();
        QuitSeen seen;
        QVERIFY(!quitInto(seen, 3s));
        if (wordsAfterMs >= 0) {
            clock->advance(std::chrono::milliseconds(wordsAfterMs));
            played.owed = false;
        }
        if (endsAfterMs > 0) {
            clock->advance(askedAt + std::chrono::milliseconds(endsAfterMs) - clock->now() - 1ms);
            QVERIFY(seen.told.isEmpty());
            clock->advance(1ms);
        }
        QCOMPARE(seen.told, QList<bool>{true});
        QCOMPARE(seen.endedAfter, std::optional(std::chrono::milliseconds(endsAfterMs)));
        QCOMPARE(played.saves.size(), meetingFinished ? 1 : 0);
        QCOMPARE(clock->pendingCount(), 0);
    }

    // A meeting whose finish's save failed (a full disk) is held unsaved: a
    // quit saves it again at once. Saved, the quit ends and no meeting starts
    // until the program has; failed, or still unanswered at the deadline, the
    // quit is called off, reporting it unsaved, and the program stays with
    // the meeting, whose finish ends when the store answers.
    void aQuitSavesAMeetingLeftUnsavedAgain_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("endsAfterMs");
        QTest::newRow("saved") << "saved" << 0;
        QTest::newRow("failing again") << "failed" << 0;
        QTest::newRow("not answered by the deadline") << "never" << 3000;
    }
    void aQuitSavesAMeetingLeftUnsavedAgain() {
        QFETCH(QString, answer);
        QFETCH(int, endsAfterMs);
        finishing(false);
        QCOMPARE(played.saves.size(), 1);
        played.saves[0](false);
        QCOMPARE(played.finished, QList<bool>{false});
        played.state.unsaved = true;
        QVERIFY(!end->isQuitting());

        QuitSeen seen;
        QVERIFY(!quitInto(seen, 3s));
        QCOMPARE(played.saves.size(), 2);
        QVERIFY(end->isQuitting());
        if (answer == "never") {
            clock->advance(3s - 1ms);
            QVERIFY(seen.told.isEmpty());
            clock->advance(1ms);
        } else {
            played.saves[1](answer == "saved");
        }
        QCOMPARE(seen.told, QList<bool>{answer == "saved"});
        QCOMPARE(seen.endedAfter, std::optional(std::chrono::milliseconds(endsAfterMs)));
        QCOMPARE(end->isQuitting(), answer == "saved");
        if (answer == "never") {
            QVERIFY(end->isFinishing());
            played.saves[1](true);
        }
        QCOMPARE(seen.told.size(), 1);
        QCOMPARE(played.finished, QList<bool>({false, answer != "failed"}));
        QCOMPARE(clock->pendingCount(), 0);
    }

    // A save still under way at a quit's deadline, after the store had its
    // reserve to answer it (a save begun after the deadline, as the recording
    // stopped late, has as long from its start): the quit is called off,
    // reporting it unsaved, rather than waiting without end; the finish ends
    // when the store answers.
    void aSaveUnansweredAtTheDeadlineCallsTheQuitOff_data() {
        QTest::addColumn<bool>("stopsAfterTheDeadline");
        QTest::addColumn<int>("endsAfterMs");
        QTest::newRow("a save under way at the deadline") << false << 3000;
        // The stop at 4 s, and the reserve from there.
        QTest::newRow("a save begun after the deadline") << true << 5000;
    }
    void aSaveUnansweredAtTheDeadlineCallsTheQuitOff() {
        QFETCH(bool, stopsAfterTheDeadline);
        QFETCH(int, endsAfterMs);
        QVERIFY(end->begin(false));
        played.state.recording = false;
        played.state.checkpointing = false;
        if (!stopsAfterTheDeadline) {
            end->recordingStopped();
            QCOMPARE(played.saves.size(), 1);
        }
        QList<bool> told;
        QVERIFY(end->quit([&](bool saved) { told.append(saved); }, 3s));
        if (stopsAfterTheDeadline) {
            clock->advance(4s);
            QVERIFY(told.isEmpty());
            end->recordingStopped();
            QCOMPARE(played.saves.size(), 1);
        }
        clock->advance(std::chrono::milliseconds(endsAfterMs) - clock->now() - 1ms);
        QVERIFY(told.isEmpty());
        clock->advance(1ms);
        QCOMPARE(told, QList<bool>{false});
        QVERIFY(!end->isQuitting());
        QVERIFY(end->isFinishing());
        played.saves[0](true);
        QCOMPARE(played.finished, QList<bool>{true});
        QCOMPARE(told, QList<bool>{false});
        QCOMPARE(clock->pendingCount(), 0);
    }

    // A recording that began as the quit was asked is finished while the
    // quit waits for an earlier meeting's owed words: the quit then waits for
    // that finish and reports what its save answered, once.
    void aFinishDuringTheQuitsWaitDecidesItsEnd_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("endsAfterMs");
        QTest::newRow("saved") << "saved" << 1000;
        QTest::newRow("failed") << "failed" << 1000;
        QTest::newRow("not answered by the deadline") << "never" << 3000;
    }
    void aFinishDuringTheQuitsWaitDecidesItsEnd() {
        QFETCH(QString, answer);
        QFETCH(int, endsAfterMs);
        played.owed = true;
        finishing(false);
        clock->advance(30s);
        QCOMPARE(played.saves.size(), 1);
        played.saves[0](true);
        QVERIFY(end->owesLateResults());

        const auto askedAt = clock->now();
        QuitSeen seen;
        QVERIFY(!quitInto(seen, 3s));
        clock->advance(500ms);
        recording();
        played.owed = false;
        finishing(false);
        QCOMPARE(played.saves.size(), 2);
        clock->advance(500ms);
        QVERIFY(seen.told.isEmpty());
        if (answer != "never")
            played.saves[1](answer == "saved");
        clock->advance(askedAt + 3s - clock->now());
        QCOMPARE(seen.told, QList<bool>{answer == "saved"});
        QCOMPARE(seen.endedAfter, std::optional(std::chrono::milliseconds(endsAfterMs)));
        QCOMPARE(end->isQuitting(), answer == "saved");
    }

    // A call out of the finish's order changes nothing: a stop without a
    // finish, a second stop, a save answered twice.
    void aCallOutOfTheFinishsOrderChangesNothing() {
        end->recordingStopped();
        QVERIFY(!end->isFinishing() && played.lastResults.isEmpty());
        QList<bool> told;
        finishing(false, [&](bool saved) { told.append(saved); });
        end->recordingStopped();
        QCOMPARE(played.lastResults, QList<bool>{false});
        QCOMPARE(played.saves.size(), 1);
        played.saves[0](true);
        played.saves[0](true);
        end->recordingStopped();
        QCOMPARE(played.saves.size(), 1);
        QCOMPARE(played.finished, QList<bool>{true});
        QCOMPARE(told, QList<bool>{true});
    }

    // A start asked for while a stopped meeting is finished runs once that
    // meeting is saved, after the finish's own completions; refused when the
    // save failed. It no longer waits for the last results.
    void aStartDuringAFinishWaitsForItsSave_data() {
        QTest::addColumn<bool>("saved");
        // Asked for after the finish began, before its recording stopped.
        QTest::addColumn<bool>("beforeTheStop");
        QTest::newRow("saved") << true << false;
        QTest::newRow("not saved") << false << false;
        QTest::newRow("asked before the stop") << true << true;
    }
    void aStartDuringAFinishWaitsForItsSave() {
        QFETCH(bool, saved);
        QFETCH(bool, beforeTheStop);
        QVERIFY(!end->afterFinish([] {}, [] {}));
        QStringList order;
        played.owed = true;
        QVERIFY(end->begin(false, [&](bool) { order.append("finish told"); }));
        played.state.recording = false;
        played.state.checkpointing = false;
        if (!beforeTheStop)
            end->recordingStopped();
        QVERIFY(end->afterFinish([&] { order.append("started"); }, [&] { order.append("refused"); }));
        if (beforeTheStop)
            end->recordingStopped();
        clock->advance(250ms);
        QCOMPARE(played.saves.size(), 1);
        QVERIFY(order.isEmpty());
        played.saves[0](saved);
        runPostedWork();
        QCOMPARE(order, QStringList({"finish told", saved ? "started" : "refused"}));
    }

    // Words added to the note of the meeting recorded or finished now would
    // be dropped by its save: a model ready meanwhile completes the earlier
    // recordings of every other note at once, and that meeting's once it is saved.
    void earlierRecordingsOfABusyMeetingAreCompletedOnceItIsSaved_data() {
        QTest::addColumn<bool>("firstSaveFails");
        QTest::newRow("saved") << false;
        QTest::newRow("saved by the finish after a failed one") << true;
    }
    void earlierRecordingsOfABusyMeetingAreCompletedOnceItIsSaved() {
        QFETCH(bool, firstSaveFails);
        end.reset();
        Note busy = StoreFixtures::makeNote(QStringLiteral("Recording now"));
        busy.id = meeting;
        busy.recordingPath = unansweredFolder(QStringLiteral("Recording_busy"));
        Note idle = StoreFixtures::makeNote(QStringLiteral("Saved earlier"));
        idle.recordingPath = unansweredFolder(QStringLiteral("Recording_idle"));
        for (const Note& note : {busy, idle})
            QVERIFY(StoreFixtures::saveAndWait(store->notifier(), note).ok());

        // A start while the meeting records.
        makeEnd();
        QTRY_VERIFY_WITH_TIMEOUT(everCompleting(idle.id), 10000);
        QVERIFY(!everCompleting(busy.id));
        // The idle meeting's folder is being completed, or is taken again: told either way.
        const qsizetype before = played.completing.size();
        emit manager->localModelReady();
        QTRY_VERIFY_WITH_TIMEOUT(completingSince(before, idle.id), 10000);
        QVERIFY(!everCompleting(busy.id));
        finishing(false);
        QCOMPARE(played.saves.size(), 1);
        QVERIFY(!everCompleting(busy.id));
        if (firstSaveFails) {
            // Still the meeting, whose next save writes its whole transcript:
            // a model ready now passes it by too.
            played.saves[0](false);
            const qsizetype failedAt = played.completing.size();
            emit manager->localModelReady();
            QTRY_VERIFY_WITH_TIMEOUT(completingSince(failedAt, idle.id), 10000);
            QVERIFY(!everCompleting(busy.id));
            recording();
            finishing(false);
            QCOMPARE(played.saves.size(), 2);
        }
        played.saves.last()(true);
        QTRY_VERIFY_WITH_TIMEOUT(everCompleting(busy.id), 10000);
    }
};

QTEST_MAIN(tst_MeetingEnd)
#include "tst_MeetingEnd.moc"
