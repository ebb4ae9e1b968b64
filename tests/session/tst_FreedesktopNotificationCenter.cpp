/*
 * Runs FreedesktopNotificationCenter over D-Bus against a mock notification server and follows an
 * answer all the way: the mock emits a signal, the centre passes it to its NotificationDelegate,
 * and the delegate posts a command on a NotificationCenter, where observers note its name in
 * m_posted. Session, connection and mock last for the whole run, so recorded calls pile up and ids
 * keep counting; tests therefore compare with counts taken beforehand. The centre, delegate and
 * observers are made anew by `init`. Replies and signals arrive through the event loop, which is
 * why results are awaited with the QTRY macros.
 */
#include "platform/FreedesktopNotificationCenter.h"

#include "DetectionFakes.h"

#include "session/MeetingDetectionService.h"
#include "session/NotificationDelegate.h"

#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/DesktopSession.h"
#include "support/NotificationServerMock.h"
#include "support/TemporaryHome.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QTest>

using Status = UserNotificationCenter::AuthorizationStatus;

// Detection notifications against a notification server on a private session
// bus: the exact call it receives, and the user's answers it sends back.
class tst_FreedesktopNotificationCenter : public QObject {
    Q_OBJECT
private:
    // Members are destroyed in reverse order, so the connection goes before the session whose bus
    // it uses, and this directory goes last.
    TemporaryHome m_home;
    std::unique_ptr<DesktopSession> m_desktop;
    std::unique_ptr<QDBusConnection> m_connection;
    std::unique_ptr<FreedesktopNotificationCenter> m_center;
    std::unique_ptr<NotificationCenter> m_bus;
    std::unique_ptr<NotificationDelegate> m_delegate;
    // Names of the commands posted since `init`, in order of arrival.
    QStringList m_posted;
    std::vector<Subscription> m_observers;
    // Holds the id the next notification will get. Whatever causes a Notify call without
    // showNotification must advance it by hand, or later signals would name the wrong
    // notification.
    uint m_nextId = 1; // the server numbers notifications from 1

    // Returns the whole record of the run, not just this test's calls, so callers take its size
    // before they act.
    QList<QVariantList> notifyCalls() { return NotificationServerMock::methodCalls(*m_connection, QStringLiteral("Notify")); }
    QList<uint> closeCalls() { return NotificationServerMock::closedIds(*m_connection); }
    // A failing QVERIFY returns only from this helper: the failure is recorded, but the calling
    // test goes on.
    void emitSignal(const QString& name, const QString& signature, const QVariantList& arguments) {
        QVERIFY(NotificationServerMock::emitSignal(*m_connection, name, signature, arguments));
    }
    // Shows one detection notification and returns the server's id for it.
    uint showNotification() {
        const int before = int(notifyCalls().size());
        // The request's identifier is the same each time, yet each call counts as a new
        // notification with its own server id.
        m_center->add({QStringLiteral("5A1D2E3F-0000-4000-8000-00000000000A"),
                       {QStringLiteral("Meeting detected"), QStringLiteral("Zoom"),
                        QStringLiteral("Tap to start recording this meeting"), false,
                        QStringLiteral("MEETING_DETECTED")},
                       0.0});
        // The QTRY macros return without a value on failure, which does not compile in a function
        // returning uint. The lambda gives them a void function to leave.
        [&] { QTRY_COMPARE(notifyCalls().size(), before + 1); }();
        // The centre learns the id from the server's reply; a signal of the
        // server that overtook that reply would name an id it does not know yet.
        // The reply's watcher is let go once the reply is handled.
        [&] { QTRY_VERIFY(m_center->findChildren<QDBusPendingCallWatcher*>().isEmpty()); }();
        return m_nextId++;
    }

private slots:
    void initTestCase() {
        m_desktop = std::make_unique<DesktopSession>(DesktopSession::notificationServer);
        if (!m_desktop->failure().isEmpty())
            QFAIL(qPrintable(m_desktop->failure()));
        // Connecting by address under a name of its own keeps the test off the user's real session
        // bus and its notification server.
        m_connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_desktop->busAddress(), QStringLiteral("notifications-test")));
        // connectToBus returns an object even when connecting failed, so the state has to be asked
        // for.
        QVERIFY(m_connection->isConnected());
    }

    // Runs before each test and each data row, so categories and delegates set by one do not carry
    // over to the next.
    void init() {
        m_bus = std::make_unique<NotificationCenter>();
        m_posted.clear();
        m_observers.clear();
        // Only these three names are recorded; a command posted under another name would go
        // unnoticed.
        for (const auto* name : {"StartNewRecording", "SelectMeetingsTab", "MeetingNotificationDismissed"})
            m_observers.push_back(m_bus->addObserver(QString::fromLatin1(name),
                                                     [this](const Notification& n) { m_posted << n.name; }));
        // The second argument is called to bring the window forward. It does nothing here; the
        // activation token test passes one that records.
        m_delegate = std::make_unique<NotificationDelegate>(*m_bus, [] {});
        m_center = std::make_unique<FreedesktopNotificationCenter>(*m_connection);
        // The centre gets a plain pointer; the delegate stays owned by the fixture.
        m_center->setDelegate(m_delegate.get());
    }

    // Both answers come through callbacks. The optionals start empty, so an answer still on its
    // way cannot be mistaken for a refusal.
    void authorizedWhileTheServerAnswers() {
        std::optional<Status> status;
        m_center->getNotificationSettings([&status](Status s) { status = s; });
        QTRY_COMPARE(status, std::optional(Status::authorized));
        std::optional<bool> granted;
        m_center->requestAuthorization([&granted](bool g) { granted = g; });
        QTRY_COMPARE(granted, std::optional(true));
    }

    // A detection goes out as one Notify call with the category's actions, no
    // sound and the application's name leading the body.
    void detectionSendsTheNotification() {
        TemporaryHome home;
        UserDefaults defaults(SettingsFileWriter::shared(), home.filePath(QStringLiteral("defaults.json")));
        defaults.set(QStringLiteral("meetingDetectionEnabled"), true);
        FakeInputDeviceMonitor microphone;
        // A microphone in use and a meeting application in front are set up before the service is
        // made. Nothing changes afterwards, so the notification must come from the state the
        // service finds at its start.
        microphone.running = true;
        MicrophoneAuthorization authorization(microphone);
        FakeWorkspace workspace;
        workspace.frontmost = QStringLiteral("us.zoom.xos");
        const int before = int(notifyCalls().size());
        MeetingDetectionService service(defaults, microphone, authorization, workspace, *m_center, *m_bus);
        QTRY_COMPARE(notifyCalls().size(), before + 1);
        // The service sent this one itself, past showNotification, so the id count is advanced
        // here.
        ++m_nextId;
        const auto call = notifyCalls().last();
        // The eight arguments of Notify: application name, id to replace, icon, summary, body,
        // actions, hints and expiry time.
        QCOMPARE(call.size(), 8);
        QCOMPARE(call.at(0).toString(), QStringLiteral("BrindleQuorum"));
        // 0 asks for a new notification instead of replacing one already shown.
        QCOMPARE(call.at(1).toUInt(), 0u);
        QCOMPARE(call.at(2).toString(), QString());
        QCOMPARE(call.at(3).toString(), QStringLiteral("Meeting detected"));
        // Notify has no field for a subtitle, so it becomes the first line of the body.
        QCOMPARE(call.at(4).toString(), QStringLiteral("Zoom\nTap to start recording this meeting"));
        // Actions travel as one flat list of key and label in turn, here four pairs. The key
        // "default" stands for a click on the notification itself and needs no label.
        QCOMPARE(call.at(5).toStringList(),
                 (QStringList{QStringLiteral("default"), QString(), QStringLiteral("START_RECORDING"),
                              QStringLiteral("Start Recording"), QStringLiteral("OPEN_APP"),
                              QStringLiteral("View Meetings"), QStringLiteral("DISMISS"),
                              QStringLiteral("Dismiss")}));
        QCOMPARE(call.at(6).toMap().value(QStringLiteral("suppress-sound")), QVariant(true));
        // -1 leaves the time until expiry to the server.
        QCOMPARE(call.at(7).toInt(), -1);
    }

    // ActionInvoked carries the id and an action key ("us"), NotificationClosed the id and a
    // reason number ("uu"). `detail` is that second argument, and an empty `posted` means the
    // answer must cause no command.
    void answersReachTheCommandBus_data() {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QVariant>("detail");
        QTest::addColumn<QStringList>("posted");
        QTest::newRow("start recording") << QStringLiteral("ActionInvoked") << QStringLiteral("us")
                                         << QVariant(QStringLiteral("START_RECORDING"))
                                         << QStringList{QStringLiteral("StartNewRecording")};
        QTest::newRow("view meetings")
            << QStringLiteral("ActionInvoked") << QStringLiteral("us") << QVariant(QStringLiteral("OPEN_APP"))
            << QStringList{QStringLiteral("SelectMeetingsTab")};
        QTest::newRow("click") << QStringLiteral("ActionInvoked") << QStringLiteral("us")
                               << QVariant(QStringLiteral("default"))
                               << QStringList{QStringLiteral("SelectMeetingsTab")};
        // The button posts nothing, although closing the notification by hand does post a
        // dismissal.
        QTest::newRow("dismiss button") << QStringLiteral("ActionInvoked") << QStringLiteral("us")
                                        << QVariant(QStringLiteral("DISMISS")) << QStringList();
        // Reason 2 is a dismissal by the user, 1 an expiry and 3 a close asked for by a program.
        // Only 2 counts as an answer.
        QTest::newRow("closed by the user")
            << QStringLiteral("NotificationClosed") << QStringLiteral("uu") << QVariant(2u)
            << QStringList{QStringLiteral("MeetingNotificationDismissed")};
        QTest::newRow("expired") << QStringLiteral("NotificationClosed") << QStringLiteral("uu")
                                 << QVariant(1u) << QStringList();
        QTest::newRow("closed by the program")
            << QStringLiteral("NotificationClosed") << QStringLiteral("uu") << QVariant(3u) << QStringList();
    }
    void answersReachTheCommandBus() {
        QFETCH(QString, signal);
        QFETCH(QString, signature);
        QFETCH(QVariant, detail);
        QFETCH(QStringList, posted);
        // The final true asks for dismissals to be reported; without it the "closed by the user"
        // row would post nothing.
        m_center->setNotificationCategories(
            {{QStringLiteral("MEETING_DETECTED"),
              {{QStringLiteral("START_RECORDING"), QStringLiteral("Start Recording")},
               {QStringLiteral("OPEN_APP"), QStringLiteral("View Meetings")},
               {QStringLiteral("DISMISS"), QStringLiteral("Dismiss"),
                NotificationAction::Option::destructive}},
              true}});
        const auto id = showNotification();
        // A notification of another program is not ours to answer.
        emitSignal(signal, signature, {QVariant(id + 1000), detail});
        // Had the signal for id + 1000 been accepted too, the command would be posted twice. In
        // the closing rows the close that follows is a second one for the same id, and must add
        // nothing either.
        emitSignal(signal, signature, {QVariant(id), detail});
        // Servers close a notification after an action; that is no dismissal.
        emitSignal(QStringLiteral("NotificationClosed"), QStringLiteral("uu"), {QVariant(id), QVariant(2u)});
        // A marker shows that every signal before it has been handled.
        const auto marker = showNotification();
        emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                   {QVariant(marker), QStringLiteral("OPEN_APP")});
        // The marker's own command comes last. For "start recording" the list is
        // StartNewRecording, SelectMeetingsTab; for "expired" it is SelectMeetingsTab alone, which
        // proves silence without waiting out a timeout.
        QTRY_COMPARE(m_posted, posted + QStringList{QStringLiteral("SelectMeetingsTab")});
    }

    // The server's token, sent just before the action, is offered to the
    // window the action brings forward and to nothing after; the used
    // notification is closed, and one left alone is not.
    void anActionBringsTheWindowWithTheServersTokenAndClosesItsNotification() {
        QStringList tokensSeen;
        // Reads the environment at the very moment the window would be brought forward, as that is
        // where the token is offered.
        NotificationDelegate delegate(*m_bus, [&tokensSeen] { tokensSeen << qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); });
        m_center->setDelegate(&delegate);
        // Closes by earlier tests are still in the server's record, so only those from this
        // position on are looked at.
        const auto closedBefore = closeCalls().size();
        const auto closed = [&] { return closeCalls().mid(closedBefore); };
        const auto untouched = showNotification();
        const auto id = showNotification();
        emitSignal(QStringLiteral("ActivationToken"), QStringLiteral("us"), {QVariant(id), QStringLiteral("token-1")});
        emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {QVariant(id), QStringLiteral("OPEN_APP")});
        QTRY_COMPARE(tokensSeen, QStringList{QStringLiteral("token-1")});
        // A token left in the environment would be picked up by a later, unrelated activation.
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
        QTRY_COMPARE(closed(), QList<uint>{id});
        // An action without a token brings the window all the same.
        const auto plain = showNotification();
        emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {QVariant(plain), QStringLiteral("default")});
        // The second entry is empty because the variable is not set: the first token was not kept
        // for another use.
        QTRY_COMPARE(tokensSeen, (QStringList{QStringLiteral("token-1"), QString()}));
        QTRY_COMPARE(closed(), (QList<uint>{id, plain}));
        QVERIFY(!closed().contains(untouched));
        // The local delegate ends with this test, so the centre is pointed back at the fixture's
        // before it goes.
        m_center->setDelegate(m_delegate.get());
    }

    void noDismissalWithoutTheCustomDismissOption() {
        // No actions and no report of dismissals. The marker's OPEN_APP still works below, so an
        // action key is handled even when its category does not list it.
        m_center->setNotificationCategories({{QStringLiteral("MEETING_DETECTED"), {}, false}});
        const auto id = showNotification();
        emitSignal(QStringLiteral("NotificationClosed"), QStringLiteral("uu"), {QVariant(id), QVariant(2u)});
        const auto marker = showNotification();
        emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                   {QVariant(marker), QStringLiteral("OPEN_APP")});
        // Only the marker's command arrived, so the close with reason 2 before it was handled and
        // posted nothing.
        QTRY_COMPARE(m_posted, QStringList{QStringLiteral("SelectMeetingsTab")});
    }

    // In the first row the connection itself fails; in the second the bus works but nobody owns
    // the notification service. An empty address tells the test to start such a bus.
    void withoutServerNotificationsAreDenied_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("no bus") << QStringLiteral("unix:path=/nonexistent/bq-no-bus");
        QTest::newRow("no server on the bus") << QString();
    }
    void withoutServerNotificationsAreDenied() {
        QFETCH(QString, address);
        // Declared outside the branch so that the bus stays up until the end of the test.
        std::unique_ptr<DesktopSession> emptyDesktop;
        if (address.isEmpty()) {
            emptyDesktop = std::make_unique<DesktopSession>(0);
            QVERIFY2(emptyDesktop->failure().isEmpty(), qPrintable(emptyDesktop->failure()));
            address = emptyDesktop->busAddress();
        }
        // A name for each row keeps the second from being given the first row's connection.
        const auto name = QStringLiteral("no-server-%1").arg(QTest::currentDataTag());
        {
            FreedesktopNotificationCenter center(QDBusConnection::connectToBus(address, name));
            std::optional<Status> status;
            center.getNotificationSettings([&status](Status s) { status = s; });
            QTRY_COMPARE(status, std::optional(Status::denied));
            // Nothing is compared after this: the point is that adding a notification, and the
            // work it queues, gets through without a server while the centre is still alive.
            NotificationRequest request;
            request.content.title = QStringLiteral("Meeting detected");
            center.add(request);
            runQueuedWork();
        }
        // The block above has ended by now, so the centre no longer holds the connection when its
        // name is given up.
        QDBusConnection::disconnectFromBus(name);
    }
};

QTEST_GUILESS_MAIN(tst_FreedesktopNotificationCenter)
#include "tst_FreedesktopNotificationCenter.moc"
