/*
 * Drives MeetingDetectionService through the fakes held by a DetectionDesk and checks what it
 * publishes, stores and posts. A test sets fake state, then calls the poll by hand through poll or
 * joinCall, so no test waits for the poll timer. Queued work is run after each such step, because
 * outcomes reach the published values and the notification fake through the event queue. Time is
 * m_now, read through a lambda, so cooldowns pass by adding to it. Values a service reads while it
 * is built, such as the stored switch, have to be set before makeService is called.
 */
#include "session/MeetingDetectionService.h"

#include "DetectionFakes.h"

#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryHome.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;

// The poll, the transitions, the cooldown and the dismissal memory, over fake
// probes and a clock the test moves.
class tst_MeetingDetectionService : public QObject {
    Q_OBJECT
private:
    // Declared before the desk, so the desk built on its path is destroyed first.
    TemporaryHome m_home;
    std::unique_ptr<DetectionDesk> m_desk;
    // The service reads this through a lambda at each look at the clock, so a change takes effect
    // without rebuilding anything.
    std::chrono::steady_clock::time_point m_now;
    QList<MeetingDetectionAlert> m_alerts;
    // The completion of the latest alert, null until one is shown. Calling it with a button index
    // plays the user's answer.
    MeetingDetectionAlert::Completion m_answerAlert;

    // Builds a service over the current desk. Its alert callback shows nothing: it records the
    // alert and keeps the completion for the test to answer.
    std::unique_ptr<MeetingDetectionService> makeService() {
        auto service = std::make_unique<MeetingDetectionService>(
            m_desk->defaults, m_desk->microphone, m_desk->authorization, m_desk->workspace,
            m_desk->notifications, m_desk->bus,
            [this](const MeetingDetectionAlert& alert, const MeetingDetectionAlert::Completion& completion) {
                m_alerts << alert;
                m_answerAlert = completion;
            },
            [this] { return m_now; });
        // Delivers what construction queued, so the first poll of a test does not mix with the
        // outcome of the start.
        runQueuedWork();
        return service;
    }
    // A service polling with the microphone unused and nothing in front.
    std::unique_ptr<MeetingDetectionService> makePollingService() {
        // Has to be stored before the service exists, since construction reads it and starts
        // polling from it.
        m_desk->defaults.set(QStringLiteral("meetingDetectionEnabled"), true);
        auto service = makeService();
        // QVERIFY returns without a value on failure, which a function returning a pointer can't
        // do, so it sits in a void lambda. A failure is recorded, but the service is still handed
        // to the test.
        [&] { QVERIFY(service->isPolling()); }();
        return service;
    }
    // Calls the poll's body directly, then runs the outcome it queued, so the published values are
    // current on return.
    void poll(MeetingDetectionService& service) {
        service.checkMicrophoneStatus();
        runQueuedWork();
    }
    // The microphone is released and used again with `app` in front.
    void joinCall(MeetingDetectionService& service, const std::optional<QString>& app) {
        // A poll has to see the microphone unused first: evaluation normally happens on the change
        // from unused to used, so without this step a second joinCall would keep the earlier
        // outcome.
        m_desk->microphone.running = false;
        poll(service);
        // Changed only after the release was polled, so that poll still sees the previous
        // application and the new one is first seen together with the microphone in use.
        m_desk->workspace.frontmost = app;
        m_desk->microphone.running = true;
        poll(service);
    }

private slots:
    void init() {
        // Services are locals of the tests, so none is left using the desk replaced here.
        m_desk = std::make_unique<DetectionDesk>(m_home.path());
        // Tests only add to this start: a gap of 59 s, for example, puts the clock at 1059 s.
        m_now = std::chrono::steady_clock::time_point(1000s);
        m_alerts.clear();
        // Drops a completion left by an earlier test, whose service is gone.
        m_answerAlert = nullptr;
    }

    // No switch is stored beforehand: it reads as off, and false is then written, so the key goes
    // from absent to an explicit value.
    void constructionReadsTheSwitchAndStoresIt() {
        auto service = makeService();
        QVERIFY(!service->isEnabled.value());
        QVERIFY(!service->isPolling());
        QCOMPARE(m_desk->defaults.boolean(QStringLiteral("meetingDetectionEnabled")),
                 std::optional<bool>(false));
        // The category is registered even though detection is off.
        QCOMPARE(m_desk->notifications.categories.size(), 1);
        QCOMPARE(m_desk->notifications.categories.first().identifier, QStringLiteral("MEETING_DETECTED"));
        QVERIFY(m_desk->notifications.categories.first().customDismissAction);
        // List comparison goes element by element, so the order of the buttons is checked as well
        // as their identifiers, titles and options.
        const QList<NotificationAction> actions{
            {QStringLiteral("START_RECORDING"), QStringLiteral("Start Recording"),
             NotificationAction::Option::foreground},
            {QStringLiteral("OPEN_APP"), QStringLiteral("View Meetings"),
             NotificationAction::Option::foreground},
            {QStringLiteral("DISMISS"), QStringLiteral("Dismiss"), NotificationAction::Option::destructive}};
        QCOMPARE(m_desk->notifications.categories.first().actions, actions);
    }

    // At launch with the microphone already in use and an excluded application in
    // front, the first evaluation honours the exclusion and only one outcome is
    // queued, so no notification goes out.
    void launchHonoursExclusionsFromTheFirstEvaluation() {
        m_desk->defaults.set(QStringLiteral("meetingDetectionEnabled"), true);
        // Exclusions are stored as application identifiers, not as the display names that
        // detectedMeetingApp publishes.
        m_desk->defaults.set(QStringLiteral("excludedMeetingApps"),
                             QJsonArray{QStringLiteral("us.zoom.xos")});
        m_desk->workspace.frontmost = QStringLiteral("us.zoom.xos");
        // This running process has an identifier of its own that is not in the exclusion list, and
        // the meeting must stay inactive all the same.
        m_desk->workspace.running = {QStringLiteral("us.zoom.CptHost")};
        m_desk->microphone.running = true;
        int outcomes = 0;
        auto counting = std::make_unique<Subscription>();
        // Built here rather than by makeService, which runs the queued work before returning: the
        // subscription below has to be in place before the first outcome is delivered, or the
        // count would miss it.
        auto service = std::make_unique<MeetingDetectionService>(
            m_desk->defaults, m_desk->microphone, m_desk->authorization, m_desk->workspace,
            m_desk->notifications, m_desk->bus,
            [](const MeetingDetectionAlert&, const MeetingDetectionAlert::Completion&) {},
            [this] { return m_now; });
        *counting = service->detectedMeetingApp.subscribe([&outcomes](const auto&) { ++outcomes; });
        runQueuedWork();
        QVERIFY(service->isPolling());
        QVERIFY(!service->isMeetingActive.value());
        QVERIFY(m_desk->notifications.requests.isEmpty());
        // One for the subscription itself, one for the start's evaluation (the
        // first poll sees the microphone already in use and evaluates again).
        QCOMPARE(outcomes, 1 + 2);
    }

    void startingWithoutMicrophoneLeavesNoTimerUntilTheNextStart() {
        // Without a default source the permission reads as missing. The switch still goes on and
        // is stored as true; only the polling does not start.
        m_desk->microphone.hasDefaultSource = false;
        auto service = makeService();
        service->isEnabled = true;
        QVERIFY(!service->hasMicrophonePermission.value());
        QVERIFY(!service->isPolling());
        QCOMPARE(m_desk->defaults.boolean(QStringLiteral("meetingDetectionEnabled")),
                 std::optional<bool>(true));

        m_desk->microphone.hasDefaultSource = true;
        bool answered = false;
        service->requestMicrophonePermission([&answered](bool granted) { answered = granted; });
        // The answer may come through the event loop, so the test waits for it instead of checking
        // at once.
        QTRY_VERIFY(answered);
        QVERIFY(service->hasMicrophonePermission.value());
        QVERIFY(!service->isPolling());

        // Being granted permission does not start the polling, only a new start does, so the
        // switch has to go off before it goes on again.
        service->isEnabled = false;
        service->isEnabled = true;
        QVERIFY(service->isPolling());
    }

    void microphoneStartingWithAMeetingAppAnnouncesIt() {
        auto service = makePollingService();
        joinCall(*service, QStringLiteral("us.zoom.xos"));
        QVERIFY(service->isMeetingActive.value());
        QCOMPARE(service->detectedMeetingApp.value(), std::optional<QString>(QStringLiteral("Zoom")));
        QCOMPARE(m_desk->notifications.requests.size(), 1);
        const auto request = m_desk->notifications.requests.first();
        // Upper case and without braces, unlike what QUuid::toString gives by default, so the text
        // form of the identifier is fixed here too.
        QVERIFY(QRegularExpression(
                    QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(request.identifier)
                    .hasMatch());
        QCOMPARE(request.content.title, QStringLiteral("Meeting detected"));
        QCOMPARE(request.content.subtitle, QStringLiteral("Zoom"));
        QCOMPARE(request.content.body, QStringLiteral("Tap to start recording this meeting"));
        QVERIFY(!request.content.sound);
        QCOMPARE(request.content.categoryIdentifier, QStringLiteral("MEETING_DETECTED"));
        QCOMPARE(request.triggerTimeInterval, 1.0);
    }

    void evaluatesOnlyWhenTheMicrophoneStartsBeingUsed() {
        auto service = makePollingService();
        joinCall(*service, QStringLiteral("us.zoom.xos"));
        // Chrome counts as a meeting application elsewhere in these tests, so an evaluation in
        // this poll would replace Zoom. That Zoom stays shows the poll did not evaluate while the
        // microphone remained in use.
        m_desk->workspace.frontmost = QStringLiteral("com.google.Chrome");
        poll(*service);
        QCOMPARE(service->detectedMeetingApp.value(), std::optional<QString>(QStringLiteral("Zoom")));
        // Releasing the microphone keeps the last state.
        m_desk->microphone.running = false;
        poll(*service);
        QVERIFY(service->isMeetingActive.value());
    }

    void teamsInFrontIsEvaluatedOnEveryPollAndAnnouncedOnce() {
        auto service = makePollingService();
        joinCall(*service, QStringLiteral("com.microsoft.teams2"));
        QCOMPARE(service->detectedMeetingApp.value(),
                 std::optional<QString>(QStringLiteral("Microsoft Teams")));
        int changes = 0;
        // Subscribing calls back once with the current value, and each of the two polls then
        // publishes again although the value is the same, which gives 1 + 2.
        auto subscription = service->detectedMeetingApp.subscribe([&changes](const auto&) { ++changes; });
        poll(*service);
        poll(*service);
        QCOMPARE(changes, 1 + 2);
        // Ten minutes is well past the 60 s cooldown, so what holds back a second request is that
        // the same application is still in the meeting.
        m_now += 10min;
        poll(*service);
        QCOMPARE(m_desk->notifications.requests.size(), 1);
    }

    // The cooldown is 60 s and its end is inclusive: after 59 s only the first request exists,
    // after exactly 60 s the second goes out.
    void cooldownSpacesAttempts_data() {
        QTest::addColumn<std::chrono::seconds>("gap");
        QTest::addColumn<int>("requests");
        QTest::newRow("inside") << std::chrono::seconds(59) << 1;
        QTest::newRow("at the end") << std::chrono::seconds(60) << 2;
    }
    void cooldownSpacesAttempts() {
        QFETCH(std::chrono::seconds, gap);
        QFETCH(int, requests);
        auto service = makePollingService();
        joinCall(*service, QStringLiteral("us.zoom.xos"));
        joinCall(*service, QStringLiteral("com.example.editor")); // no meeting in between
        QVERIFY(!service->isMeetingActive.value());
        // Zoom was announced at 1000 s, so Slack is detected at 1059 s or at 1060 s.
        m_now += gap;
        joinCall(*service, QStringLiteral("com.slack.Slack"));
        // The detected application is published in both rows; the cooldown holds back only the
        // notification.
        QCOMPARE(service->detectedMeetingApp.value(), std::optional<QString>(QStringLiteral("Slack")));
        QCOMPARE(m_desk->notifications.requests.size(), requests);
    }

    void dismissalSuppressesAnotherAppUntilNoMeeting() {
        auto service = makePollingService();
        joinCall(*service, QStringLiteral("us.zoom.xos"));
        // The dismissal reaches the service as a named post on the bus, not as a call.
        m_desk->bus.post(QStringLiteral("MeetingNotificationDismissed"));
        // Past the cooldown, so only the dismissal can be what keeps Slack from being announced.
        m_now += 2min;
        joinCall(*service, QStringLiteral("com.slack.Slack"));
        QCOMPARE(service->detectedMeetingApp.value(), std::optional<QString>(QStringLiteral("Slack")));
        QCOMPARE(m_desk->notifications.requests.size(), 1);

        // With nothing in front the outcome is no meeting, which makes the service forget the
        // dismissal.
        joinCall(*service, std::nullopt);
        QVERIFY(!service->isMeetingActive.value());
        // The clock has not moved since Slack was held back at 1120 s. That this request goes out
        // shows that a suppressed detection starts no cooldown of its own.
        joinCall(*service, QStringLiteral("com.slack.Slack"));
        QCOMPARE(m_desk->notifications.requests.size(), 2);
        QCOMPARE(m_desk->notifications.requests.last().content.subtitle, QStringLiteral("Slack"));
    }

    void withoutDismissalAnotherAppIsAnnounced() {
        auto service = makePollingService();
        joinCall(*service, QStringLiteral("us.zoom.xos"));
        m_now += 2min;
        // Another application is announced without an outcome of no meeting in between, once the
        // cooldown is over and nothing was dismissed.
        joinCall(*service, QStringLiteral("com.google.Chrome"));
        QCOMPARE(m_desk->notifications.requests.size(), 2);
        QCOMPARE(m_desk->notifications.requests.last().content.subtitle,
                 QStringLiteral("Chrome (Meet/Teams)"));
        // The same application again, with no outcome of no meeting between: nothing.
        m_now += 2min;
        joinCall(*service, QStringLiteral("com.google.Chrome"));
        QCOMPARE(m_desk->notifications.requests.size(), 2);
    }

    void switchingOffClearsTheMeetingAtOnce() {
        auto service = makePollingService();
        joinCall(*service, QStringLiteral("us.zoom.xos"));
        // No queued work is run before the checks, so the clearing has to happen within this
        // assignment.
        service->isEnabled = false;
        QVERIFY(!service->isPolling());
        QVERIFY(!service->isMeetingActive.value());
        QCOMPARE(service->detectedMeetingApp.value(), std::nullopt);
        QCOMPARE(m_desk->defaults.boolean(QStringLiteral("meetingDetectionEnabled")),
                 std::optional<bool>(false));
    }

    void unauthorizedNotificationsAskFirstAndStartTheCooldown() {
        m_desk->notifications.status = UserNotificationCenter::AuthorizationStatus::notDetermined;
        auto service = makePollingService();
        joinCall(*service, QStringLiteral("us.zoom.xos"));
        // The first detection spends its attempt on asking for permission: nothing is posted for
        // it, even though permission is granted.
        QCOMPARE(m_desk->notifications.authorizationRequests, 1);
        QVERIFY(m_desk->notifications.requests.isEmpty());
        QVERIFY(m_alerts.isEmpty());

        joinCall(*service, std::nullopt);
        // At 1030 s, still inside the cooldown that the permission request started at 1000 s.
        m_now += 30s;
        joinCall(*service, QStringLiteral("us.zoom.xos"));
        QVERIFY(m_desk->notifications.requests.isEmpty());
        // At 1060 s the cooldown ends. The outcome of no meeting that follows lets Zoom count as a
        // new meeting again.
        m_now += 30s;
        joinCall(*service, std::nullopt);
        joinCall(*service, QStringLiteral("us.zoom.xos"));
        QCOMPARE(m_desk->notifications.requests.size(), 1);
    }

    void deniedNotificationsShowTheAlert_data() {
        QTest::addColumn<bool>("hasSettingsPanel");
        // An index into the buttons shown, not a fixed action: 0 opens the settings when both are
        // offered, but is Later when there is no settings panel, so the last row opens nothing.
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("opened");
        const QStringList both{QStringLiteral("Open Notification Settings"), QStringLiteral("Later")};
        QTest::newRow("open settings") << true << 0 << both << 1;
        QTest::newRow("later") << true << 1 << both << 0;
        QTest::newRow("no settings panel") << false << 0 << QStringList{QStringLiteral("Later")} << 0;
    }
    void deniedNotificationsShowTheAlert() {
        QFETCH(bool, hasSettingsPanel);
        QFETCH(int, button);
        QFETCH(QStringList, buttons);
        QFETCH(int, opened);
        m_desk->notifications.status = UserNotificationCenter::AuthorizationStatus::denied;
        // Asking again must not turn the denial into a grant, or the alert would not come.
        m_desk->notifications.grantsAuthorization = false;
        m_desk->workspace.hasSettingsPanel = hasSettingsPanel;
        auto service = makePollingService();
        joinCall(*service, QStringLiteral("us.zoom.xos"));
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts.first().messageText, QStringLiteral("Notification Permission Required"));
        QCOMPARE(m_alerts.first().buttons, buttons);
        if (hasSettingsPanel)
            QCOMPARE(m_alerts.first().informativeText,
                     QStringLiteral(
                         "Meeting detection requires notification permission to alert you when meetings "
                         "are detected. Please enable notifications for BrindleQuorum in your desktop's "
                         "notification settings."));
        else
            QVERIFY(m_alerts.first().informativeText.contains(QStringLiteral("notification service")));
        // While the alert is up a second denial does not stack another one.
        service->showNotificationPermissionAlert(UserNotificationCenter::AuthorizationStatus::denied);
        QCOMPARE(m_alerts.size(), 1);
        // Answers the alert, which ends its time on screen.
        m_answerAlert(button);
        QCOMPARE(m_desk->workspace.settingsOpened, opened);
        // No alert is up any more, and a status of not yet determined still brings up none: that
        // case is for asking, not for explaining.
        service->showNotificationPermissionAlert(UserNotificationCenter::AuthorizationStatus::notDetermined);
        QCOMPARE(m_alerts.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_MeetingDetectionService)
#include "tst_MeetingDetectionService.moc"
