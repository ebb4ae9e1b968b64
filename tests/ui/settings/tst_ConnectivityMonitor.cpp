#include "ui/settings/ConnectivityMonitor.h"

#include "FakeReachability.h"

#include "ui/settings/PublishedChanges.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

// The monitor over a network the test switches, from the main thread and from
// another one, and over the system's own network information.
class tst_ConnectivityMonitor : public QObject {
    Q_OBJECT
private:
    struct Watched {
        std::unique_ptr<ConnectivityMonitor> monitor;
        FakeReachability* network;
        QList<bool> changes;
        bool onMainThreadOnly = true;
        Subscription subscription;
    };

    static std::unique_ptr<Watched> watch(bool reachable) {
        auto watched = std::make_unique<Watched>();
        auto source = std::make_unique<FakeReachability>(reachable);
        watched->network = source.get();
        watched->monitor = std::make_unique<ConnectivityMonitor>(std::move(source));
        auto* raw = watched.get();
        watched->subscription = onChange<bool>(watched->monitor->isConnected, watched->monitor.get(), [raw](bool value) {
            raw->changes.append(value);
            raw->onMainThreadOnly = raw->onMainThreadOnly && QThread::currentThread() == qApp->thread();
        });
        return watched;
    }

    // Switches the network from a thread of its own and waits for that thread.
    static void switchFromAnotherThread(FakeReachability& network, QList<bool> values) {
        std::unique_ptr<QThread> thread(QThread::create([&network, values] {
            for (bool value : values)
                network.setReachable(value);
        }));
        thread->start();
        QVERIFY(thread->wait(5000));
    }

private slots:
    void startsOfflineUntilTheFirstAnswerArrives() {
        auto watched = watch(true);
        QCOMPARE(watched->monitor->isConnected(), false);
        // The change is told on a later turn of the loop than the one that
        // applies it: wait for the telling.
        QTRY_COMPARE(watched->changes, QList<bool>{true});
        QCOMPARE(watched->monitor->isConnected(), true);
    }

    void changesFromAnotherThreadArriveOnTheMainThreadOnce() {
        auto watched = watch(true);
        QTRY_COMPARE(watched->changes, QList<bool>{true});
        switchFromAnotherThread(*watched->network, {false, false, true, true});
        QTRY_COMPARE(watched->changes.size(), 3);
        // Every change the thread made is queued by now: none is left to arrive.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(watched->changes, (QList<bool>{true, false, true}));
        QVERIFY(watched->onMainThreadOnly);
    }

    void nothingArrivesAfterDestruction() {
        auto watched = watch(true);
        QTRY_COMPARE(watched->changes, QList<bool>{true});
        switchFromAnotherThread(*watched->network, {false});
        // The change is queued; the monitor goes before it is delivered.
        watched->monitor.reset();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(watched->changes, QList<bool>{true});
    }

    void theSystemNetworkAnswersOnTheFirstTurn() {
        ConnectivityMonitor monitor(NetworkReachability::system());
        bool answered = false;
        const auto subscription = monitor.isConnected.subscribe([&answered](bool) { answered = true; });
        answered = false;
        QTRY_VERIFY(answered);
    }
};

QTEST_MAIN(tst_ConnectivityMonitor)
#include "tst_ConnectivityMonitor.moc"
