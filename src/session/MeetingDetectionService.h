#pragma once

#include "MeetingDetectionAlert.h"

#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "platform/UserNotificationCenter.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <optional>

class InputDeviceMonitor;
class MicrophoneAuthorization;
class NotificationCenter;
class UserDefaults;
class Workspace;

// Notices when the user joins a call in another application and offers to
// record it. While detection is on and the microphone may be used, it polls
// every 3 s whether the default input device is in use; when the microphone
// starts being used (and on every poll while Teams is in front with the
// microphone in use) it decides which meeting application is in use, publishes
// it and announces a new meeting with a "Meeting detected" notification, at
// most one attempt per 60 s.
//
// Lives on the main thread; the timer, the polls, the evaluations and every
// state change run there. Only the running processes are read elsewhere, by the
// workspace; its answers, like those of the notification centre, are handed to
// the main thread.
class MeetingDetectionService : public QObject, public ObservableObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds pollingInterval{3000};
    static constexpr std::chrono::seconds notificationCooldown{60};

    // The service the application registered (SharedInstance).
    static MeetingDetectionService& shared();

    // `clock` must be monotonic, so a change of the wall clock neither
    // suppresses nor hastens a notification.
    MeetingDetectionService(UserDefaults& defaults, const InputDeviceMonitor& inputDevice,
                            const MicrophoneAuthorization& microphoneAuthorization, Workspace& workspace,
                            UserNotificationCenter& notificationCenter, NotificationCenter& commandBus,
                            MeetingDetectionAlert::Presenter presentAlert = MeetingDetectionAlert::present,
                            Clock clock = std::chrono::steady_clock::now, QObject* parent = nullptr);

    // Every assignment starts or stops polling and stores the value.
    Published<bool> isEnabled{*this, false};
    Published<bool> isMeetingActive{*this, false};
    Published<std::optional<QString>> detectedMeetingApp{*this};
    Published<bool> hasMicrophonePermission{*this, false};

    // Whether the desktop tells which application is in front. Where it does
    // not, detection goes on for what needs no front window: a Zoom meeting's own process.
    bool canReadFrontmostApplication() const;

    void checkMicrophonePermission();
    // The answer reaches hasMicrophonePermission and then `completion` on the main thread.
    void requestMicrophonePermission(const std::function<void(bool granted)>& completion);
    // Shows the alert only when `status` is denied.
    void showNotificationPermissionAlert(UserNotificationCenter::AuthorizationStatus status);
    void registerNotificationCategories();

    // The poll, run by the timer every pollingInterval.
    void checkMicrophoneStatus();
    bool isPolling() const { return m_pollingTimer.isActive(); }

private:
    void handleEnabledChange(bool enabled);
    void startMonitoring();
    void stopMonitoring();
    void checkForMeetingApps();
    // The same with the frontmost application's identifier already read.
    void checkForMeetingApps(const std::optional<QString>& frontmost);
    void updateMeetingState(bool isActive, const std::optional<QString>& appName);
    void showMeetingNotification(const std::optional<QString>& appName);
    void deliverMeetingNotification(UserNotificationCenter::AuthorizationStatus status,
                                    const std::optional<QString>& appName);
    void handleNotificationDismissed();

    UserDefaults& m_defaults;
    const InputDeviceMonitor& m_inputDevice;
    const MicrophoneAuthorization& m_microphoneAuthorization;
    Workspace& m_workspace;
    UserNotificationCenter& m_notificationCenter;
    MeetingDetectionAlert::Presenter m_presentAlert;
    Clock m_clock;

    QTimer m_pollingTimer;
    std::optional<std::chrono::steady_clock::time_point> lastNotificationTime;
    std::optional<QString> notifiedMeetingApp;
    bool userDismissedNotification = false;
    QSet<QString> excludedAppBundles;
    bool previousMicrophoneState = false;
    bool m_alertShown = false;
    Subscription m_dismissalObserver;
    Subscription m_enabledHandling;
};
