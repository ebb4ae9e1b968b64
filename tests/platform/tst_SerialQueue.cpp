/*
 * Exercises a queue that runs closures one at a time, and the posting of closures to the main
 * thread. The queue tests push work with async and use sync both to fetch results and as a barrier
 * behind earlier work. The main-thread tests depend on this thread handling its events, so they
 * wait or deliver posted events before checking.
 */
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "platform/ThreadPool.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <vector>

class tst_SerialQueue : public QObject {
    Q_OBJECT
private slots:
    void runsWorkInOrderOneAtATime() {
        SerialQueue queue("com.test.order");
        std::vector<int> seen;
        std::atomic<int> running{0};
        std::atomic<bool> overlapped{false};
        std::vector<std::thread> posters;
        for (int t = 0; t < 4; ++t) {
            posters.emplace_back([&, t] {
                for (int i = 0; i < 250; ++i)
                    queue.async([&, t, i] {
                        // fetch_add returns the value before the add, so anything but 0 means
                        // another closure was still between this line and the matching fetch_sub.
                        if (running.fetch_add(1) != 0)
                            overlapped = true;
                        // The vector has no lock of its own and relies on the queue for exclusion.
                        // The value packs poster and index: poster 2's item 17 is 2017, and 2017 /
                        // 1000 gives 2 while 2017 % 1000 gives 17.
                        seen.push_back(t * 1000 + i);
                        running.fetch_sub(1);
                    });
            });
        }
        for (auto& poster : posters)
            poster.join();
        // The posters are joined, so all 1000 closures are queued by now; an empty sync returns
        // only after them, and seen can then be read here.
        queue.sync([] {});
        QVERIFY(!overlapped);
        QCOMPARE(seen.size(), size_t(1000));
        // Each poster's own work keeps its order.
        std::vector<int> last(4, -1);
        for (int value : seen) {
            // last starts at -1 so that a poster's item 0 passes the strict comparison.
            QVERIFY(value % 1000 > last[value / 1000]);
            last[value / 1000] = value % 1000;
        }
    }

    void syncReturnsTheResultAfterEarlierWork() {
        SerialQueue queue("com.test.sync");
        int counter = 0;
        // Earlier work that takes a while: sync must not overtake it.
        queue.async([&] {
            QThread::msleep(20);
            counter = 41;
        });
        const int result = queue.sync([&] { return counter + 1; });
        QCOMPARE(result, 42);
    }

    void syncFromInsideTheQueueRunsInline() {
        SerialQueue queue("com.test.reentrant");
        bool wasCurrent = false;
        const int result = queue.sync([&] {
            wasCurrent = queue.isCurrent();
            // The outer closure occupies the queue, so an inner sync that waited for its turn
            // would wait for itself forever.
            return queue.sync([] { return 7; });
        });
        QVERIFY(wasCurrent);
        QCOMPARE(result, 7);
        QVERIFY(!queue.isCurrent());
    }

    void syncPassesExceptionsToTheCaller() {
        SerialQueue queue("com.test.throw");
        bool caught = false;
        try {
            queue.sync([]() -> int { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        QVERIFY(caught);
        QCOMPARE(queue.sync([] { return 1; }), 1); // the queue still works
    }

    void destructionRunsQueuedWork() {
        std::atomic<int> done{0};
        {
            // Declared inside the block, after done, so the queue's destructor runs before the
            // count is read.
            SerialQueue queue("com.test.drain");
            for (int i = 0; i < 50; ++i)
                queue.async([&] { done++; });
        }
        QCOMPARE(done.load(), 50);
    }

    void mainThreadPostRunsOnTheMainThread() {
        QVERIFY(MainThread::isCurrent());
        std::atomic<bool> ranOnMain{false};
        bool finished = false;
        ThreadPool::runUtility([&] {
            MainThread::post([&] {
                ranOnMain = MainThread::isCurrent();
                finished = true;
            });
        });
        // Waiting here runs the event loop that delivers the posted closure. finished is a plain
        // bool because it is written and read on the main thread.
        QTRY_VERIFY(finished);
        QVERIFY(ranOnMain);
    }

    void mainThreadPostWithAGoneContextIsDropped() {
        auto* context = new QObject;
        bool ran = false;
        MainThread::post(context, [&] { ran = true; });
        delete context;
        // Delivers what is posted to this thread, so a closure still queued would run now rather
        // than after the check.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!ran);
    }
};

QTEST_GUILESS_MAIN(tst_SerialQueue)
#include "tst_SerialQueue.moc"
