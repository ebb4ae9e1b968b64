/*
 * Runs detection once from end to end over the real platform classes instead of fakes: first a
 * service whose stored switch is on, then a view model that switches it on again. The locals are
 * declared in order of dependence, so the model and the service are destroyed before the objects
 * they were given.
 */
#include "session/MeetingDetectionService.h"
#include "session/MeetingDetectionViewModel.h"

#include "platform/FreedesktopNotificationCenter.h"
#include "platform/LinuxWorkspace.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/PulseAudioContext.h"
#include "platform/PulseAudioInputDeviceMonitor.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryHome.h"

#include <QTest>

// Detection on a machine without a sound server, X display or session bus
// (the test is started with all three pointing nowhere): it reports no
// microphone, switching it on asks for notifications and explains why none
// can be shown, and nothing fails or hangs.
class tst_MeetingDetectionWithoutDesktop : public QObject {
    Q_OBJECT
private slots:
    void detectionStaysQuiet() {
        TemporaryHome home;
        UserDefaults defaults(SettingsFileWriter::shared(), home.filePath(QStringLiteral("defaults.json")));
        // Stored before the service is built, so construction does try to start, and the missing
        // microphone is what keeps it from polling.
        defaults.set(QStringLiteral("meetingDetectionEnabled"), true);
        PulseAudioInputDeviceMonitor microphone(PulseAudioContext::shared());
        MicrophoneAuthorization authorization(microphone);
        LinuxWorkspace workspace;
        FreedesktopNotificationCenter notifications;
        NotificationCenter bus;
        QList<MeetingDetectionAlert> alerts;
        MeetingDetectionService service(defaults, microphone, authorization, workspace, notifications, bus,
                                        [&alerts](const MeetingDetectionAlert& alert,
                                                  const MeetingDetectionAlert::Completion& completion) {
                                            alerts << alert;
                                            // Answers with the first button from inside the
                                            // callback, so the service has its answer before
                                            // showing the alert returns.
                                            completion(0);
                                        });
        QVERIFY(!service.hasMicrophonePermission.value());
        QVERIFY(!service.isPolling());
        QVERIFY(!workspace.frontmostApplication().has_value());
        // No timer is running, so the poll is called by hand to show that it copes without a
        // source.
        service.checkMicrophoneStatus();

        MeetingDetectionViewModel model(service, defaults, notifications);
        // This assignment is what asks for notification permission; building the model does not.
        model.isEnabled = true;
        QTRY_COMPARE(alerts.size(), 1);
        QVERIFY(!model.hasNotificationPermission.value());
        QVERIFY(!model.hasMicrophonePermission.value());
        QCOMPARE(alerts.first().messageText, QStringLiteral("Notification Permission Required"));
        QVERIFY(!service.isMeetingActive.value());
    }
};

// Creates no GUI application, which would need a display to connect to.
QTEST_GUILESS_MAIN(tst_MeetingDetectionWithoutDesktop)
#include "tst_MeetingDetectionWithoutDesktop.moc"
