#include "session/LateResultsWait.h"

#include "support/ManualClock.h"

#include <QTest>

#include <optional>

using namespace std::chrono_literals;

// The wait for a stopped recording's last results, over a recording the test
// plays (whether its chunks still owe results, and its chunk length) and a
// clock it moves.
class tst_LateResultsWait : public QObject {
    Q_OBJECT

    bool m_awaiting = true;
    std::chrono::milliseconds m_chunkLength = 30s;

    LateResultsWait::Source source() {
        return {[this] { return m_awaiting; }, [this] { return m_chunkLength; }};
    }

private slots:
    void init() {
        m_awaiting = true;
        m_chunkLength = 30s;
    }

    void aRecordingWhoseChunksAreAnsweredIsNotWaitedFor() {
        m_awaiting = false;
        ManualClock clock;
        LateResultsWait wait(source(), 10s, clock.timers());
        std::optional<bool> waited;
        wait.start([&](bool answer) { waited = answer; });
        QCOMPARE(waited, std::optional(false));
        QCOMPARE(clock.pendingCount(), 0);
    }

    // Not the first result: the last one the chunks owe.
    void theWaitEndsWhenTheLastChunkIsAnswered() {
        ManualClock clock;
        LateResultsWait wait(source(), std::nullopt, clock.timers());
        std::optional<bool> waited;
        wait.start([&](bool answer) { waited = answer; });
        clock.advance(5s);
        QVERIFY(!waited);
        m_awaiting = false;
        clock.advance(250ms);
        QCOMPARE(waited, std::optional(true));
        QCOMPARE(clock.pendingCount(), 0);
    }

    void theWaitEndsAtTheChunkLengthUnlessALimitIsGiven_data() {
        QTest::addColumn<int>("chunkMs");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<int>("shortenedToMs");
        QTest::addColumn<int>("endsAtMs");
        QTest::newRow("chunk length") << 6000 << 0 << -1 << 6000;
        QTest::newRow("limit") << 60000 << 4000 << -1 << 4000;
        // A quit a second into the wait, with its own limit of two seconds.
        QTest::newRow("shortened by a quit") << 60000 << 0 << 2000 << 3000;
        QTest::newRow("a quit's longer limit") << 6000 << 0 << 20000 << 6000;
    }
    void theWaitEndsAtTheChunkLengthUnlessALimitIsGiven() {
        QFETCH(int, chunkMs);
        QFETCH(int, limitMs);
        QFETCH(int, shortenedToMs);
        QFETCH(int, endsAtMs);
        m_chunkLength = std::chrono::milliseconds(chunkMs);
        ManualClock clock;
        LateResultsWait wait(source(), limitMs ? std::optional(std::chrono::milliseconds(limitMs)) : std::nullopt,
                             clock.timers());
        std::optional<bool> waited;
        wait.start([&](bool answer) { waited = answer; });
        if (shortenedToMs >= 0) {
            clock.advance(1s);
            wait.shortenTo(std::chrono::milliseconds(shortenedToMs));
        }
        clock.advance(std::chrono::milliseconds(endsAtMs) - clock.now() - 1ms);
        QVERIFY(!waited);
        clock.advance(250ms);
        // Ends by itself, while the chunks still owe results.
        QCOMPARE(waited, std::optional(true));
        QVERIFY(m_awaiting);
    }

    // At a quit's deadline: the wait in progress ends now, as at its limit; a
    // wait with no limit of its own lasts until then.
    void endingNowEndsTheWaitInProgress() {
        ManualClock clock;
        LateResultsWait wait(source(), LateResultsWait::noLimit, clock.timers());
        std::optional<bool> waited;
        wait.endNow();
        wait.start([&](bool answer) { waited = answer; });
        clock.advance(1h);
        QVERIFY(!waited);
        wait.endNow();
        QCOMPARE(waited, std::optional(true));
        QCOMPARE(clock.pendingCount(), 0);
    }

    void shorteningNoWaitChangesNothing() {
        ManualClock clock;
        LateResultsWait wait(source(), 1s, clock.timers());
        wait.shortenTo(0ms);
        std::optional<bool> waited;
        wait.start([&](bool answer) { waited = answer; });
        clock.advance(500ms);
        QVERIFY(!waited);
    }
};

QTEST_GUILESS_MAIN(tst_LateResultsWait)
#include "tst_LateResultsWait.moc"
