#include "session/LateResultsWait.h"

#include <QTest>
#include <QTimer>

#include <optional>

using namespace std::chrono_literals;

// The wait for a stopped recording's last results, over a recording the test
// plays: whether its chunks still owe results, and its chunk length.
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
        LateResultsWait wait(source(), 10s);
        std::optional<bool> waited;
        wait.start([&](bool answer) { waited = answer; });
        QCOMPARE(waited, std::optional(false));
    }

    // Not the first result: the last one the chunks owe.
    void theWaitEndsWhenTheLastChunkIsAnswered() {
        LateResultsWait wait(source());
        std::optional<bool> waited;
        wait.start([&](bool answer) { waited = answer; });
        // A while with a chunk unanswered: the wait goes on.
        QTest::qWait(600);
        QVERIFY(!waited);
        m_awaiting = false;
        QTRY_COMPARE_WITH_TIMEOUT(waited, std::optional(true), 5000);
    }

    void theWaitEndsAtTheChunkLengthUnlessALimitIsGiven_data() {
        QTest::addColumn<int>("chunkMs");
        QTest::addColumn<int>("limitMs");
        QTest::newRow("chunk length") << 600 << 0;
        QTest::newRow("limit") << 60000 << 600;
    }
    void theWaitEndsAtTheChunkLengthUnlessALimitIsGiven() {
        QFETCH(int, chunkMs);
        QFETCH(int, limitMs);
        m_chunkLength = std::chrono::milliseconds(chunkMs);
        LateResultsWait wait(source(), limitMs ? std::optional(std::chrono::milliseconds(limitMs)) : std::nullopt);
        std::optional<bool> waited;
        wait.start([&](bool answer) { waited = answer; });
        // Ends by itself, while the chunks still owe results.
        QTRY_VERIFY_WITH_TIMEOUT(waited, 10000);
        QCOMPARE(*waited, true);
        QVERIFY(m_awaiting);
    }
};

QTEST_GUILESS_MAIN(tst_LateResultsWait)
#include "tst_LateResultsWait.moc"
