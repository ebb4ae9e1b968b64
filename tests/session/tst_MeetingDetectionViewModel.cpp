/*
 * Checks how MeetingDetectionViewModel stores its detection flags, follows the service and turns
 * its own switch into a start and a request for notification permission. A real
 * MeetingDetectionService stands between the model and the fakes, so a write to the model can be
 * followed down to the defaults, the polling and the alerts. Meeting state and microphone
 * permission flow from service to model, while the switch is copied from the service once and
 * afterwards goes only from model to service. The service is built in init and each model is a
 * local of its test, so the service outlives it.
 */
#include "session/MeetingDetectionViewModel.h"

#include "DetectionFakes.h"

#include "session/MeetingDetectionService.h"

#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryHome.h"

#include <QTest>

using Status = UserNotificationCenter::AuthorizationStatus;
// QTest::addColumn and QFETCH carry values as metatypes, so the enum has to be declared as one
// before the data function uses it.
Q_DECLARE_METATYPE(Status)

class tst_MeetingDetectionViewModel : public QObject {
    Q_OBJECT
private:
    // In the same order as the list returned by flags.
    const QStringList flagKeys{QStringLiteral("detectCalendarEvents"), QStringLiteral("detectZoomMeetings"),
                               QStringLiteral("detectTeamsMeetings"), QStringLiteral("detectGoogleMeetings")};
    TemporaryHome m_home;
    std::unique_ptr<DetectionDesk> m_desk;
    int m_alerts = 0;
    // Declared after the desk, so it is destroyed before the fakes it refers to.
    std::unique_ptr<MeetingDetectionService> m_service;

    // The model reads the stored flags as it is built, so a test sets them first. A second call
    // gives a fresh model over the same defaults, as after a restart.
    std::unique_ptr<MeetingDetectionViewModel> makeModel() {
        return std::make_unique<MeetingDetectionViewModel>(*m_service, m_desk->defaults,
                                                           m_desk->notifications);
    }
    // Calendar, Zoom, Teams, Google: {true, false, true, true} means that only Zoom is off.
    static QList<bool> flags(const MeetingDetectionViewModel& model) {
        return {model.detectCalendarEvents.value(), model.detectZoomMeetings.value(),
                model.detectTeamsMeetings.value(), model.detectGoogleMeetings.value()};
    }

private slots:
    void init() {
        m_service.reset(); // it uses the previous desk
        m_desk = std::make_unique<DetectionDesk>(m_home.path());
        m_alerts = 0;
        // The alert's completion is never called, so an alert once shown stays unanswered for the
        // rest of the test.
        m_service = std::make_unique<MeetingDetectionService>(
            m_desk->defaults, m_desk->microphone, m_desk->authorization, m_desk->workspace,
            m_desk->notifications, m_desk->bus,
            [this](const MeetingDetectionAlert&, const MeetingDetectionAlert::Completion&) { ++m_alerts; });
    }

    void flagsLoadAndAbsentOnesAreStoredAsTrue() {
        m_desk->defaults.set(QStringLiteral("detectZoomMeetings"), false);
        auto model = makeModel();
        QCOMPARE(flags(*model), (QList<bool>{true, false, true, true}));
        // The three absent keys are now stored as true, while the stored false was left alone.
        for (const auto& key : flagKeys)
            QCOMPARE(m_desk->defaults.boolean(key),
                     std::optional<bool>(key != QLatin1String("detectZoomMeetings")));
        // Written to the defaults by the assignment itself; there is no separate save.
        model->detectGoogleMeetings = false;
        QCOMPARE(m_desk->defaults.boolean(QStringLiteral("detectGoogleMeetings")),
                 std::optional<bool>(false));
        QCOMPARE(flags(*makeModel()), (QList<bool>{true, false, true, false}));
    }

    void mirrorsTheServiceAndCopiesItsSwitchOnce() {
        m_service->isEnabled = true;
        auto model = makeModel();
        QVERIFY(model->isEnabled.value());
        QVERIFY(model->hasMicrophonePermission.value());
        // Set directly on the service in place of a poll, to show that the model follows without
        // being asked.
        m_service->isMeetingActive = true;
        m_service->detectedMeetingApp = QStringLiteral("Zoom");
        QVERIFY(model->isMeetingActive.value());
        QCOMPARE(model->detectedMeetingApp.value(), std::optional<QString>(QStringLiteral("Zoom")));
        // The model keeps its true: the switch is not mirrored after construction.
        m_service->isEnabled = false;
        QVERIFY(model->isEnabled.value());

        model->isEnabled = false;
        QVERIFY(!m_service->isMeetingActive.value());
        QVERIFY(!model->isMeetingActive.value());
        QCOMPARE(model->detectedMeetingApp.value(), std::nullopt);
        // Neither building a model over an enabled service nor switching off asks the notification
        // center for anything.
        QCOMPARE(m_desk->notifications.settingsRequests, 0);
        QCOMPARE(m_desk->notifications.authorizationRequests, 0);
    }

    void switchingOnAsksForNotificationPermission_data() {
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("alerts");
        QTest::newRow("authorized") << Status::authorized << true << 0;
        QTest::newRow("first answer") << Status::notDetermined << true << 0;
        QTest::newRow("denied") << Status::denied << false << 1;
    }
    void switchingOnAsksForNotificationPermission() {
        QFETCH(Status, status);
        QFETCH(bool, granted);
        QFETCH(int, alerts);
        // The status is what the center reports before it is asked, the grant is how it answers
        // the request.
        m_desk->notifications.status = status;
        m_desk->notifications.grantsAuthorization = granted;
        auto model = makeModel();
        model->isEnabled = true;
        QVERIFY(m_service->isEnabled.value());
        QVERIFY(m_service->isPolling());
        QCOMPARE(m_desk->defaults.boolean(QStringLiteral("meetingDetectionEnabled")),
                 std::optional<bool>(true));
        // Not yet known when switched on, so the request is always made.
        QCOMPARE(m_desk->notifications.authorizationRequests, 1);
        // The answer comes through the event loop. In the denied row the value may be false from
        // the start, so there it is the wait for the alert that shows the answer has arrived.
        QTRY_COMPARE(model->hasNotificationPermission.value(), granted);
        QTRY_COMPARE(m_alerts, alerts);
        // Runs whatever is left, then compares again, so a late second alert or a permission that
        // flips back is caught.
        runQueuedWork();
        QCOMPARE(model->hasNotificationPermission.value(), granted);
        QCOMPARE(m_alerts, alerts);
    }

    void microphoneGrantedLaterDoesNotStartPolling() {
        m_desk->microphone.hasDefaultSource = false;
        auto model = makeModel();
        model->isEnabled = true;
        QVERIFY(!m_service->isPolling());
        QVERIFY(!model->hasMicrophonePermission.value());
        m_desk->microphone.hasDefaultSource = true;
        // The new source alone starts nothing. Going off and on again makes the service look for
        // it anew.
        model->isEnabled = false;
        model->isEnabled = true;
        QVERIFY(model->hasMicrophonePermission.value());
        QVERIFY(m_service->isPolling());
    }
};

QTEST_GUILESS_MAIN(tst_MeetingDetectionViewModel)
#include "tst_MeetingDetectionViewModel.moc"
