/*
 * Moves a ManualClock by fixed steps and checks what a RecordingClock then reports: the tick
 * signals caught by a spy and the length read from seconds(). The clock takes both its timers and
 * its time from the same ManualClock, so the tests need no real waiting and can expect exact
 * values.
 */
#include "support/ManualClock.h"
#include "transcription/RecordingClock.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// The running recording's length, on a clock the test moves.
class tst_RecordingClock : public QObject {
    Q_OBJECT
private:
    static QList<double> seconds(const QSignalSpy& ticks) {
        QList<double> list;
        for (const auto& tick : ticks)
            list.append(tick.first().toDouble());
        return list;
    }

private slots:
    void ticksEverySecondFromTheTimeAlreadyRecorded() {
        ManualClock time;
        RecordingClock clock(time.timers(), [&time] { return time.now(); });
        QSignalSpy ticks(&clock, &RecordingClock::tick);
        QVERIFY(!clock.seconds());
        clock.start(42.0);
        QCOMPARE(*clock.seconds(), 42.0);
        time.advance(2500ms);
        QCOMPARE(seconds(ticks), QList<double>({43.0, 44.0}));
        QCOMPARE(*clock.seconds(), 44.5);
    }

    void pauseKeepsTheStartAndStopForgetsIt() {
        ManualClock time;
        RecordingClock clock(time.timers(), [&time] { return time.now(); });
        QSignalSpy ticks(&clock, &RecordingClock::tick);
        clock.start(0.0);
        time.advance(1000ms);
        // Pausing ends the ticks but not the count from the start: 1 s before the pause and 5 s
        // after it leave the single tick 1.0, while seconds() reads 6.0.
        clock.pause();
        time.advance(5000ms);
        QCOMPARE(seconds(ticks), QList<double>({1.0}));
        QCOMPARE(*clock.seconds(), 6.0);

        // A resume counts on from the time recorded before the pause.
        clock.start(1.0);
        time.advance(1000ms);
        QCOMPARE(seconds(ticks), QList<double>({1.0, 2.0}));

        clock.stop();
        QVERIFY(!clock.seconds());
        time.advance(5000ms);
        QCOMPARE(ticks.size(), 2);
        // Stopping must also leave no timer scheduled.
        QCOMPARE(time.pendingCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_RecordingClock)
#include "tst_RecordingClock.moc"
