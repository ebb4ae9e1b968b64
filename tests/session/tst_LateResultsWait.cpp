#include "session/LateResultsWait.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace std::chrono_literals;

// The wait for a stopped recording's last results, over counts the test sets.
class tst_LateResultsWait : public QObject {
    Q_OBJECT

    qint64 m_closedChunks = 1;
    qsizetype m_results = 4;

    LateResultsWait::Source source() {
        return {[this] { return m_closedChunks; }, [this] { return m_results; }};
    }

private slots:
    void init() {
        m_closedChunks = 1;
        m_results = 4;
    }

    void aRecordingWithoutChunksIsNotWaitedFor() {
        m_closedChunks = 0;
        LateResultsWait wait(source(), 10s);
        std::optional<bool> arrived;
        wait.start([&](bool answer) { arrived = answer; });
        QCOMPARE(arrived, std::optional(false));
    }

    void aResultThatComesEndsTheWait() {
        LateResultsWait wait(source(), 30s);
        std::optional<bool> arrived;
        wait.start([&](bool answer) { arrived = answer; });
        QVERIFY(!arrived);
        QTimer::singleShot(300ms, this, [this] { ++m_results; });
        QTRY_COMPARE_WITH_TIMEOUT(arrived, std::optional(true), 5000);
    }

    void theWaitEndsAtItsLimit() {
        LateResultsWait wait(source(), 600ms);
        std::optional<bool> arrived;
        QElapsedTimer clock;
        clock.start();
        wait.start([&](bool answer) { arrived = answer; });
        QTRY_VERIFY_WITH_TIMEOUT(arrived, 5000);
        QCOMPARE(*arrived, false);
        QVERIFY2(clock.elapsed() >= 600, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(tst_LateResultsWait)
#include "tst_LateResultsWait.moc"
