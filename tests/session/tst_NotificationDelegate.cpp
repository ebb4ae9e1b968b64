/*
 * Feeds a NotificationDelegate one response at a time and checks where it lands: a post on the
 * bus, a call of the activation callback or a call of the recording callback. The table-driven
 * case passes in both callbacks and counts their calls, while the next one leaves the recording
 * callback out and sees the default request arrive on the bus as StartNewRecording. Requests to
 * record are deferred, so both cases first check that none has run and only then let the event
 * loop turn.
 */
#include "session/NotificationDelegate.h"

#include "platform/NotificationCenter.h"

#include <QTest>

// The routing of the user's answers to a detection notification onto the command bus.
class tst_NotificationDelegate : public QObject {
    Q_OBJECT
private slots:
    void routesResponses_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("posted");
        QTest::addColumn<int>("activations");
        QTest::addColumn<int>("recordingRequests");
        QTest::newRow("start recording") << QStringLiteral("START_RECORDING") << QStringList() << 0 << 1;
        QTest::newRow("view meetings")
            << QStringLiteral("OPEN_APP") << QStringList{QStringLiteral("SelectMeetingsTab")} << 1 << 0;
        QTest::newRow("click on the notification")
            << QString::fromLatin1(UserNotificationCenter::defaultActionIdentifier)
            << QStringList{QStringLiteral("SelectMeetingsTab")} << 1 << 0;
        QTest::newRow("closed by the user")
            << QString::fromLatin1(UserNotificationCenter::dismissActionIdentifier)
            << QStringList{QStringLiteral("MeetingNotificationDismissed")} << 0 << 0;
        // The button posts nothing, unlike closing the notification in the row above, which posts
        // MeetingNotificationDismissed.
        QTest::newRow("dismiss button") << QStringLiteral("DISMISS") << QStringList() << 0 << 0;
        // Differs from the known action only in case, so it pins that identifiers are matched
        // case-sensitively and that an unmatched one has no effect.
        QTest::newRow("unknown") << QStringLiteral("start_recording") << QStringList() << 0 << 0;
    }
    void routesResponses() {
        QFETCH(QString, action);
        QFETCH(QStringList, posted);
        QFETCH(int, activations);
        QFETCH(int, recordingRequests);
        NotificationCenter bus;
        QStringList seen;
        std::vector<Subscription> observers;
        // StartNewRecording is watched although no row expects it: a delegate given its own
        // recording callback must not post the command as well.
        for (const auto* name : {"SelectMeetingsTab", "MeetingNotificationDismissed", "StartNewRecording"})
            observers.push_back(bus.addObserver(QString::fromLatin1(name),
                                                [&seen](const Notification& n) { seen << n.name; }));
        int activated = 0;
        int requested = 0;
        NotificationDelegate delegate(
            bus, [&activated] { ++activated; }, [&requested] { ++requested; });
        int completions = 0;
        delegate.didReceiveNotificationResponse({action, QStringLiteral("A-B"), {}},
                                                [&completions] { ++completions; });
        // The completion has to be called exactly once before the call returns, whatever the
        // action, an unknown one included.
        QCOMPARE(completions, 1);
        // The recording request runs in a later turn of the main thread.
        QCOMPARE(requested, 0);
        QTRY_COMPARE(requested, recordingRequests);
        // In rows that expect 0 the wait above passes at once without turning the event loop.
        // Delivering what is queued lets a wrongly deferred request, or a second one, show up in
        // the next comparison.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(requested, recordingRequests);
        QCOMPARE(seen, posted);
        QCOMPARE(activated, activations);
    }

    void defaultRecordingRequestPostsStartNewRecordingLater() {
        NotificationCenter bus;
        int starts = 0;
        auto observer = bus.addObserver(QStringLiteral("StartNewRecording"),
                                        [&starts](const Notification&) { ++starts; });
        int activated = 0;
        NotificationDelegate delegate(bus, [&activated] { ++activated; });
        delegate.handleResponse({QStringLiteral("START_RECORDING"), QString(), {}}, [] {});
        QCOMPARE(starts, 0);
        QTRY_COMPARE(starts, 1);
        // The recording control's request brings the application forward itself.
        QCOMPARE(activated, 0);
    }

    void presentsAsBannerInTheList() {
        NotificationCenter bus;
        NotificationDelegate delegate(bus);
        QCOMPARE(delegate.willPresentNotification({}), UserNotificationCenterDelegate::banner |
                                                           UserNotificationCenterDelegate::list |
                                                           UserNotificationCenterDelegate::sound);
    }
};

QTEST_GUILESS_MAIN(tst_NotificationDelegate)
#include "tst_NotificationDelegate.moc"
