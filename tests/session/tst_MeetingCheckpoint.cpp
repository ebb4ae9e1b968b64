// The checkpoint of a recording meeting: its pacing alone, then the session
// keeping a real notes file a few seconds behind while it records, and the
// final save and the user's typing that must never be overwritten by it.
#include "SessionTestbed.h"

#include "session/MeetingCheckpoint.h"

#include <QDir>
#include <QElapsedTimer>

using namespace std::chrono_literals;

namespace {

constexpr auto delay = 100ms;
// The recording meeting's checkpoint delay in these tests, for a short run.
constexpr auto sessionDelay = 400ms;

// Counts the writes and holds their completions until the test calls them.
struct Writes {
    QList<std::function<void()>> waiting;
    int count = 0;
    MeetingCheckpoint::Write write() {
        return [this](std::function<void()> written) {
            ++count;
            waiting.append(std::move(written));
        };
    }
    void completeOldest() { waiting.takeFirst()(); }
};

const QString conversation = QStringLiteral(R"([{"role":"user","content":"What was decided?"}])");

} // namespace

class tst_MeetingCheckpoint : public QObject {
    Q_OBJECT

    std::unique_ptr<AudioHarness> audio;
    std::unique_ptr<SessionTestbed> bed;

    // A meeting of a fresh testbed's session, recording; a null id when it could not start.
    QUuid recordingMeeting() {
        bed = std::make_unique<SessionTestbed>(*audio, SessionTestbed::Options{sessionDelay, 250ms});
        const auto id = bed->start();
        if (!id || !bed->begin())
            return {};
        return *id;
    }

private slots:
    void initTestCase() {
        audio = std::make_unique<AudioHarness>();
        QVERIFY(audio->isReady());
    }
    void cleanupTestCase() { audio.reset(); }

    // Writes come only when the checkpoint's timer fires: a checkpoint with
    // nothing scheduled writes nothing more.
    void requestsAreCoalescedWithOneWriteInFlightAndOneWaiting() {
        Writes writes;
        MeetingCheckpoint checkpoint(writes.write(), delay);
        checkpoint.request();
        QVERIFY(!checkpoint.isScheduled());
        checkpoint.start();
        for (int i = 0; i < 5; ++i)
            checkpoint.request();
        QCOMPARE(writes.count, 0);
        QTRY_COMPARE(writes.count, 1);
        QVERIFY(checkpoint.isWriteInFlight());
        // Requests while a write is in flight make one more, after it.
        for (int i = 0; i < 3; ++i)
            checkpoint.request();
        QVERIFY(!checkpoint.isScheduled());
        QCOMPARE(writes.count, 1);
        writes.completeOldest();
        QVERIFY(checkpoint.isScheduled());
        QTRY_COMPARE(writes.count, 2);
        writes.completeOldest();
        QVERIFY(!checkpoint.isScheduled());
        QCOMPARE(writes.count, 2);
    }

    void aStoppedCheckpointWritesNothingMore() {
        Writes writes;
        MeetingCheckpoint checkpoint(writes.write(), delay);
        checkpoint.start();
        checkpoint.request();
        checkpoint.stop();
        QVERIFY(!checkpoint.isScheduled());
        QCOMPARE(writes.count, 0);

        // A write in flight at the stop, with one waiting: its completion starts nothing.
        checkpoint.start();
        checkpoint.request();
        QTRY_COMPARE(writes.count, 1);
        checkpoint.request();
        checkpoint.stop();
        writes.completeOldest();
        QVERIFY(!checkpoint.isScheduled());
        QCOMPARE(writes.count, 1);
        QVERIFY(!checkpoint.isWriteInFlight());

        // The next meeting checkpoints again.
        checkpoint.start();
        checkpoint.request();
        QTRY_COMPARE(writes.count, 2);
    }

    void cleanup() { bed.reset(); }

    void theRowFollowsTheRecordingMeeting() {
        const QUuid id = recordingMeeting();
        QVERIFY(!id.isNull());
        auto& session = *bed->session;
        session.userNotes = QStringLiteral("Decide the launch date");
        // The first chunk's sentences come after about 5 s; the row has them a few seconds later.
        QTRY_VERIFY_WITH_TIMEOUT(bed->storedNote(id)->rawTranscript.contains(QStringLiteral("said 0")),
                                 20000);
        const Note stored = *bed->storedNote(id);
        QCOMPARE(stored.userNotes, QStringLiteral("Decide the launch date"));
        QVERIFY(stored.structuredTranscript.contains(QStringLiteral("said 0")));
        QVERIFY(!stored.recordingPath.isEmpty());
        QVERIFY(QDir(stored.recordingPath).exists());
        QVERIFY2(stored.totalMeetingTime >= 4.0, qPrintable(QString::number(stored.totalMeetingTime)));
        // The row is still the recording meeting's, not finished: no conversation lost, no title made.
        QCOMPARE(stored.title, QStringLiteral("Untitled Meeting"));
        QVERIFY(session.isRecording());

        // Each later result follows into the row a few seconds behind the session.
        QTRY_VERIFY_WITH_TIMEOUT(session.finalTranscript().contains(QStringLiteral("said 1")), 20000);
        QElapsedTimer behind;
        behind.start();
        QTRY_VERIFY_WITH_TIMEOUT(bed->storedNote(id)->rawTranscript.contains(QStringLiteral("said 1")),
                                 10000);
        qInfo("The row had the second chunk's transcript %.1f s after the session",
              behind.elapsed() / 1000.0);
        QVERIFY(bed->finish(false).value_or(false));
    }

    // The chat writes the row's conversation apart; the checkpoint keeps it.
    void theConversationWrittenWhileRecordingIsKept() {
        const QUuid id = recordingMeeting();
        QVERIFY(!id.isNull());
        std::optional<bool> written;
        bed->store.manager().updateAIConversation(id, conversation, this,
                                                  [&written](Result<void> done) { written = bool(done); });
        QTRY_VERIFY(written.has_value());
        QVERIFY(*written);
        bed->session->userNotes = QStringLiteral("After the question");
        QTRY_COMPARE_WITH_TIMEOUT(bed->storedNote(id)->userNotes, QStringLiteral("After the question"),
                                  10000);
        QCOMPARE(bed->storedNote(id)->aiConversation, conversation);
        QVERIFY(bed->finish(false).value_or(false));
        QCOMPARE(bed->storedNote(id)->aiConversation, conversation);
    }

    // Finishing at any moment of the checkpoint's timer: before it, as it
    // fires, and while its write is queued.
    void theFinalSaveAndLaterTypingWin_data() {
        QTest::addColumn<int>("typedBeforeFinishMs");
        const int whole = int(sessionDelay.count());
        for (int ms : {0, whole * 9 / 10, whole * 39 / 40, whole, whole * 41 / 40, whole * 11 / 10})
            QTest::addRow("%d ms", ms) << ms;
    }
    void theFinalSaveAndLaterTypingWin() {
        QFETCH(int, typedBeforeFinishMs);
        const QUuid id = recordingMeeting();
        QVERIFY(!id.isNull());
        auto& session = *bed->session;
        session.userNotes = QStringLiteral("First thought");
        QTest::qWait(typedBeforeFinishMs);
        session.userNotes = QStringLiteral("First thought, second thought");
        QVERIFY(bed->finish(false).value_or(false));
        QCOMPARE(bed->storedNote(id)->userNotes, QStringLiteral("First thought, second thought"));

        // The meeting screen saves what is typed after the end, as the notes autosave does.
        Note typed = *bed->storedNote(id);
        typed.userNotes = QStringLiteral("Typed after the end");
        bed->store.notifier().updateNote(typed);
        // Longer than a checkpoint still scheduled and one more after it could take.
        QTest::qWait(int(3 * sessionDelay.count()));
        bed->store.notifier().waitForPendingWrites();
        QCOMPARE(bed->storedNote(id)->userNotes, QStringLiteral("Typed after the end"));
    }
};

QTEST_MAIN(tst_MeetingCheckpoint)
#include "tst_MeetingCheckpoint.moc"
