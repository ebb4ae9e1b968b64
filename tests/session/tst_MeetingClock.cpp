#include "session/MeetingClock.h"

#include <QTest>

// The meeting's clock over a time the test moves.
class tst_MeetingClock : public QObject {
    Q_OBJECT

    QDateTime m_now = QDateTime(QDate(2025, 1, 5), QTime(14, 0, 0), Qt::UTC);
    int m_ticks = 0;

    MeetingClock::Now now() {
        return [this] { return m_now; };
    }
    void advance(int ms) { m_now = m_now.addMSecs(ms); }

private slots:
    void init() { m_ticks = 0; }

    void pausesAreNotCounted() {
        MeetingClock clock(now(), [] {});
        clock.startAt(0);
        advance(5000);
        clock.pause();
        QVERIFY(clock.isPaused());
        advance(60000);
        QCOMPARE(clock.elapsedSeconds(), 5.0);
        clock.resume();
        QVERIFY(!clock.isPaused());
        QCOMPARE(clock.elapsedSeconds(), 5.0);
        advance(2500);
        QCOMPARE(clock.elapsedSeconds(), 7.5);
        QCOMPARE(clock.secondsSinceStart(), 7.5);
        // A second resume without a pause moves nothing.
        clock.resume();
        QCOMPARE(clock.elapsedSeconds(), 7.5);
    }

    void aResumedMeetingCountsOnFromItsRecordedTime() {
        MeetingClock clock(now(), [] {});
        clock.startAt(42.5);
        QCOMPARE(clock.startTime(), m_now.addMSecs(-42500));
        advance(1000);
        QCOMPARE(clock.elapsedSeconds(), 43.5);
        // A clock whose start lies ahead counts nothing yet.
        clock.startAt(0);
        advance(-3000);
        QCOMPARE(clock.elapsedSeconds(), 0.0);
    }

    void aForgottenPauseCountsToNow() {
        MeetingClock clock(now(), [] {});
        clock.startAt(0);
        advance(1000);
        clock.pause();
        advance(1000);
        clock.forgetPause();
        QCOMPARE(clock.elapsedSeconds(), 2.0);
    }

    void onlyOneTimerTicks() {
        MeetingClock clock(now(), [this] { ++m_ticks; });
        clock.startTicking();
        clock.startTicking();
        QVERIFY(clock.isTicking());
        QTRY_VERIFY_WITH_TIMEOUT(m_ticks >= 1, 3000);
        // The second start replaced the first timer: both would tick together.
        QCOMPARE(m_ticks, 1);
        clock.pause();
        QVERIFY(!clock.isTicking());
        clock.startTicking();
        clock.stopTicking();
        QVERIFY(!clock.isTicking());
    }
};

QTEST_GUILESS_MAIN(tst_MeetingClock)
#include "tst_MeetingClock.moc"
