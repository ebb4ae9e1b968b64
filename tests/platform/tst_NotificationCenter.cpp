/*
 * Exercises posting and observing by name. A post on the main thread runs its observers before it
 * returns, while a post from another thread is queued until the main thread's event loop runs. The
 * observers are lambdas over locals, and the result of addObserver is held while the observer is
 * needed.
 */
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QTest>
#include <QThread>

#include <thread>

class tst_NotificationCenter : public QObject {
    Q_OBJECT
private slots:
    void postFromTheMainThreadReachesObserversBeforeReturning() {
        NotificationCenter center;
        QVariantMap received;
        int otherName = 0;
        auto a = center.addObserver("MeetingStatusChanged", [&](const Notification& n) { received = n.userInfo; });
        auto b = center.addObserver("NoteCreated", [&](const Notification&) { ++otherName; });
        center.post("MeetingStatusChanged", {{"isRecording", true}});
        QCOMPARE(received.value("isRecording").toBool(), true);
        QCOMPARE(otherName, 0);
    }

    void postFromAnotherThreadIsDeliveredOnTheMainThread() {
        NotificationCenter center;
        bool onMain = false;
        int calls = 0;
        auto observer = center.addObserver("TranscriptUpdated", [&](const Notification&) {
            onMain = MainThread::isCurrent();
            ++calls;
        });
        std::thread poster([&] { center.post("TranscriptUpdated"); });
        poster.join();
        QCOMPARE(calls, 0); // queued, not run on the poster's thread
        // QTRY_COMPARE runs the event loop while it waits, which lets the queued delivery happen;
        // the plain QCOMPARE before it does not.
        QTRY_COMPARE(calls, 1);
        QVERIFY(onMain);
    }

    void removedObserversAreNotCalled() {
        NotificationCenter center;
        int calls = 0;
        // Declared ahead of the first observer so that its lambda can cancel the second. The
        // expected count of 1 relies on observers being called in the order they were added.
        Subscription second;
        auto first = center.addObserver("X", [&](const Notification&) {
            ++calls;
            second.cancel();
        });
        second = center.addObserver("X", [&](const Notification&) { ++calls; });
        center.post("X");
        QCOMPARE(calls, 1);
        first.cancel();
        center.post("X");
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(tst_NotificationCenter)
#include "tst_NotificationCenter.moc"
