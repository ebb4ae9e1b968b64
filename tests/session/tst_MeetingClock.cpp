/*
 * Drives a MeetingClock through starts, pauses, ticks and resets on a simulated time, so no test
 * has to wait for real seconds. The clock reads the time through the function from now(), and
 * advance() moves the value behind it, so a clock already built sees the change at its next
 * reading. Where ticking matters, the clock is also given a HeldTimer, which records the requested
 * delay and times out only on fire(). Time has to be advanced before firing, because the tick
 * reads the moved time.
 */
#include "session/MeetingClock.h"

#include <QTest>

namespace {

// A tick timer the test fires itself, at the time it chooses.
class HeldTimer final : public SingleShotTimer {
public:
    using SingleShotTimer::SingleShotTimer;
    void start(std::chrono::milliseconds delay) override { requested = delay; }
    void stop() override { requested.reset(); }
    bool isActive() const override { return requested.has_value(); }
    void fire() {
        // Cleared before the signal, so a slot that starts the timer again leaves its new delay in
        // place. Clearing afterwards would wipe that delay and the clock would seem to have
        // stopped ticking.
        requested.reset();
        emit timeout();
    }
    // Empty while stopped, otherwise the last delay asked for, which tells a test how far to
    // advance.
    std::optional<std::chrono::milliseconds> requested;
};

} // namespace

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
    // Runs before each test and each data row. m_now is not put back, so expectations are written
    // relative to it.
    void init() { m_ticks = 0; }

    void pausesAreNotCounted() {
        MeetingClock clock(now(), [] {});
        clock.startAt(0);
        advance(5000);
        clock.pause();
        QVERIFY(clock.isPaused());
        advance(60000);
        // 65 s have passed since the start, but the count stays at the 5 s reached when the pause
        // began.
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
        // Time already recorded is expressed by moving the start back, here by 42.5 s.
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
        // The start has not moved, so the paused second counts too: 1 s + 1 s. A resume would have
        // left 1.0.
        QCOMPARE(clock.elapsedSeconds(), 2.0);
    }

    // The screens read the start from the published property: each move of
    // it reaches them, the pause taken out on resume.
    void theStartTimeIsPublished() {
        MeetingClock clock(now(), [] {});
        QList<QDateTime> starts;
        const auto watched = clock.recordingStartTime.subscribe([&starts](const QDateTime& at) { starts << at; });
        QCOMPARE(starts, QList<QDateTime>{m_now});
        clock.startAt(42.5);
        advance(3000);
        clock.pause();
        advance(10000);
        clock.resume();
        // Not paused: nothing to take out, and nothing published.
        clock.resume();
        // m_now is now 13 s past the clock's construction. The first start lies at -13 s,
        // startAt(42.5) puts it 42.5 s earlier, and resume moves it 10 s later, which gives -3 s -
        // 42.5 s.
        QCOMPARE(starts, (QList<QDateTime>{m_now.addMSecs(-13000), m_now.addMSecs(-13000 - 42500),
                                           m_now.addMSecs(-3000 - 42500)}));
        QCOMPARE(clock.startTime(), starts.last());
    }

    void theShownTimeFollowsTheMeeting() {
        HeldTimer* timer = nullptr;
        MeetingClock clock(now(), [] {}, [&timer](QObject* parent) { return timer = new HeldTimer(parent); });
        int changes = 0;
        const auto announced = clock.subscribeWillChange([&changes] { ++changes; });
        QCOMPARE(clock.recordingTimeString(), QStringLiteral("00:00"));
        clock.startAt(59);
        clock.startTicking();
        QVERIFY(timer->isActive());
        advance(62000);
        clock.showRunningTime();
        // 59 s already recorded plus 62 s running is 121 s.
        QCOMPARE(clock.recordingTimeString(), QStringLiteral("02:01"));
        clock.pause();
        // The end shows what was recorded, and the forgotten pause lets the
        // clock count to now again.
        clock.stop(61.9);
        QVERIFY(!clock.isTicking());
        QVERIFY(!clock.isPaused());
        // The text comes from the 61.9 s handed to stop, with the fraction dropped, and not from
        // the 121 s counted before.
        QCOMPARE(clock.recordingTimeString(), QStringLiteral("01:01"));
        clock.reset();
        QCOMPARE(clock.recordingTimeString(), QStringLiteral("00:00"));
        QCOMPARE(clock.startTime(), m_now);
        QCOMPARE(clock.elapsedSeconds(), 0.0);
        QCOMPARE(changes, 5);
    }

    // Timers wake early or late; the text still steps through every second,
    // once each, because each tick waits for the next whole second of the count.
    void everySecondIsShownOnce_data() {
        QTest::addColumn<QList<int>>("lateness");
        QTest::addColumn<int>("seconds");
        QTest::newRow("on time") << QList<int>{0, 0, 0, 0} << 4;
        // The first tick comes at 0.97 s and shows nothing; the next wait ends at about 1.04 s and
        // shows 1. The same pair of ticks then shows 2, so four ticks give two texts.
        QTest::newRow("early, then late") << QList<int>{-30, 40, -30, 40} << 2;
        QTest::newRow("half a second late") << QList<int>{0, 500, 0, 0} << 4;
    }
    void everySecondIsShownOnce() {
        QFETCH(QList<int>, lateness);
        QFETCH(int, seconds);
        HeldTimer* timer = nullptr;
        QStringList shown;
        // Declared before it is built because the tick callback reads the clock through this
        // pointer, which is still null during construction.
        std::unique_ptr<MeetingClock> clock;
        clock = std::make_unique<MeetingClock>(
            now(), [&] { shown.append(MeetingClock::text(clock->secondsSinceStart())); },
            [&](QObject* parent) { return timer = new HeldTimer(parent); });
        clock->startAt(0.3);
        clock->startTicking();
        // From 0.3 s the next whole second is 700 ms away.
        QCOMPARE(timer->requested, std::optional(std::chrono::milliseconds(700)));
        for (const int late : lateness) {
            advance(int(timer->requested->count()) + late);
            timer->fire();
            // A tick has to ask for the next one, otherwise the next round would read a delay that
            // isn't there.
            QVERIFY(clock->isTicking());
        }
        QStringList expected;
        for (int second = 1; second <= seconds; ++second)
            expected.append(MeetingClock::text(second));
        QCOMPARE(shown, expected);
        clock->pause();
        QVERIFY(!clock->isTicking());
    }

    void shownText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0.0 << "00:00";
        QTest::newRow("below a minute") << 59.9 << "00:59";
        // Minutes run on past 59 instead of turning into hours: 62 * 60 + 5 = 3725.
        QTest::newRow("past an hour") << 3725.0 << "62:05";
        QTest::newRow("75 minutes 3 seconds") << 4503.0 << "75:03";
        QTest::newRow("negative") << -3.0 << "00:00";
    }
    void shownText() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(MeetingClock::text(seconds), text);
    }

    void onlyOneTimerTicks() {
        QList<HeldTimer*> timers;
        MeetingClock clock(now(), [this] { ++m_ticks; }, [&timers](QObject* parent) {
            timers << new HeldTimer(parent);
            return timers.last();
        });
        clock.startTicking();
        clock.startTicking();
        QVERIFY(clock.isTicking());
        // The second start replaced the first tick: both would come together.
        QCOMPARE(std::count_if(timers.begin(), timers.end(), [](HeldTimer* timer) { return timer->isActive(); }), 1);
        advance(1000);
        for (HeldTimer* timer : timers)
            if (timer->isActive())
                timer->fire();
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
