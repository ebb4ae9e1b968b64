#include "ai/Debouncer.h"

#include "support/ManualClock.h"

#include <QObject>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

// The delay before a burst of changes is acted on, on a clock the test moves.
class tst_Debouncer : public QObject {
    Q_OBJECT
private slots:
    void runsOnceTheDelayHasPassedSinceTheLastSchedule() {
        ManualClock clock;
        QObject owner;
        int runs = 0;
        Debouncer debouncer(500ms, &owner, clock.timers(), [&runs] { ++runs; });
        debouncer.schedule();
        clock.advance(400ms);
        debouncer.schedule();
        clock.advance(499ms);
        QCOMPARE(runs, 0);
        clock.advance(1ms);
        QCOMPARE(runs, 1);
        clock.advance(2s);
        QCOMPARE(runs, 1);
    }

    void flushRunsWhatIsScheduledAtOnceAndOnlyThat() {
        ManualClock clock;
        QObject owner;
        int runs = 0;
        Debouncer debouncer(500ms, &owner, clock.timers(), [&runs] { ++runs; });
        debouncer.flush();
        QCOMPARE(runs, 0);
        debouncer.schedule();
        debouncer.flush();
        QCOMPARE(runs, 1);
        clock.advance(1s);
        QCOMPARE(runs, 1);
    }

    // The owner goes first, as a window's does: the scheduled action never runs.
    void nothingRunsOnceTheOwnerIsGone() {
        ManualClock clock;
        auto owner = std::make_unique<QObject>();
        int runs = 0;
        Debouncer debouncer(500ms, owner.get(), clock.timers(), [&runs] { ++runs; });
        debouncer.schedule();
        owner.reset();
        clock.advance(1s);
        QCOMPARE(runs, 0);
    }
};

QTEST_GUILESS_MAIN(tst_Debouncer)
#include "tst_Debouncer.moc"
