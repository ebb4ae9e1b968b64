/*
 * Turns microphone use into a published meeting state and a notification. A poll leads through
 * checkForMeetingApps, the workspace's process list and the rules to updateMeetingState, which
 * publishes the outcome and decides whether it is worth announcing. The results are handed to the
 * main thread on the way, so a poll's outcome is published only after the poll has returned. An
 * announcement must pass the cooldown and then the notification settings; without authorization
 * the user is asked, and a denial can end in an alert. A dismissal arrives over the command bus
 * and quiets later changes of application.
 */
#include "MeetingDetectionService.h"

#include "MeetingDetectionRules.h"

#include "platform/CommandNames.h"
#include "platform/InputDeviceMonitor.h"
#include "platform/MainThreadCallback.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QPointer>
#include <QUuid>

namespace {

const QString enabledKey = QStringLiteral("meetingDetectionEnabled");
const QString excludedKey = QStringLiteral("excludedMeetingApps");
// Ties each request to the category that holds its buttons, so both must use this same string.
const QString categoryIdentifier = QStringLiteral("MEETING_DETECTED");

} // namespace

MeetingDetectionService& MeetingDetectionService::shared() {
    return SharedInstance<MeetingDetectionService>::get("MeetingDetectionService");
}

MeetingDetectionService::MeetingDetectionService(
    UserDefaults& defaults, const InputDeviceMonitor& inputDevice,
    const MicrophoneAuthorization& microphoneAuthorization, Workspace& workspace,
    UserNotificationCenter& notificationCenter, NotificationCenter& commandBus,
    MeetingDetectionAlert::Presenter presentAlert, Clock clock, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_inputDevice(inputDevice),
      m_microphoneAuthorization(microphoneAuthorization), m_workspace(workspace),
      m_notificationCenter(notificationCenter), m_presentAlert(std::move(presentAlert)),
      m_clock(std::move(clock)) {
    m_pollingTimer.setInterval(pollingInterval);
    connect(&m_pollingTimer, &QTimer::timeout, this, &MeetingDetectionService::checkMicrophoneStatus);

    // Exclusions and permission are known before the first start, so the very
    // first evaluation already honours them, and polling starts once.
    if (const auto excluded = m_defaults.stringList(excludedKey))
        excludedAppBundles = QSet<QString>(excluded->cbegin(), excluded->cend());
    checkMicrophonePermission();
    registerNotificationCategories();
    m_dismissalObserver =
        commandBus.addObserver(CommandNames::MeetingNotificationDismissed,
                               [this](const Notification&) { handleNotificationDismissed(); });

    // Assigned before anyone subscribes, so loading by itself starts nothing. The handler then
    // writes the value back, which turns a missing key into a stored false.
    isEnabled = m_defaults.boolean(enabledKey).value_or(false);
    // The subscription hands over the stored value at once: that is the start.
    m_enabledHandling = isEnabled.subscribe([this](bool enabled) { handleEnabledChange(enabled); });
}

bool MeetingDetectionService::canReadFrontmostApplication() const {
    return m_workspace.canReadFrontmostApplication();
}

// The choice is stored even when startMonitoring returns for want of microphone permission, so the
// next construction tries to start again.
void MeetingDetectionService::handleEnabledChange(bool enabled) {
    if (enabled)
        startMonitoring();
    else
        stopMonitoring();
    m_defaults.set(enabledKey, enabled);
}

void MeetingDetectionService::checkMicrophonePermission() {
    // Reads the status without asking the user; anything but authorized counts as no permission.
    hasMicrophonePermission =
        m_microphoneAuthorization.authorizationStatus() == MicrophoneAuthorization::Status::authorized;
}

void MeetingDetectionService::requestMicrophonePermission(const std::function<void(bool)>& completion) {
    m_microphoneAuthorization.requestAccess(mainThreadCallback<bool>(this, [this, completion](bool granted) {
        // Set before the completion runs, so the completion can already read the new value here.
        hasMicrophonePermission = granted;
        completion(granted);
    }));
}

void MeetingDetectionService::startMonitoring() {
    // Read afresh, since the permission may have changed since construction or the last start.
    checkMicrophonePermission();
    if (!hasMicrophonePermission.value())
        return;
    // Clears a meeting left from an earlier run, so one found by this start counts as new and can
    // be announced.
    stopMonitoring();
    m_pollingTimer.start();
    // Needed beside the poll below: stopMonitoring keeps previousMicrophoneState, so after a
    // restart with the microphone still in use the poll sees no fresh start and would evaluate
    // only for Teams. A Zoom meeting already running is found by this call.
    checkForMeetingApps();
    checkMicrophoneStatus();
}

void MeetingDetectionService::stopMonitoring() {
    m_pollingTimer.stop();
    // The cooldown time and the last notified application are left alone: switching off and on
    // again 30 s after a notification finds the meeting anew but does not announce it a second
    // time.
    if (isMeetingActive.value()) {
        isMeetingActive = false;
        detectedMeetingApp = std::nullopt;
    }
}

void MeetingDetectionService::checkMicrophoneStatus() {
    const bool inUse = m_inputDevice.isRunningSomewhere();
    // The microphone has just come into use, which is evaluated whatever is in front. The other
    // branch catches Teams brought to the front after the microphone was already in use.
    if (!previousMicrophoneState && inUse) {
        checkForMeetingApps();
    } else if (inUse) {
        // Asking the display again within the same poll would give the same answer.
        const auto frontmost = m_workspace.frontmostApplication();
        if (frontmost && MeetingDetectionRules::isTeamsApplication(frontmost->bundleIdentifier))
            checkForMeetingApps(frontmost->bundleIdentifier);
    }
    // Kept on every poll, whichever branch ran; otherwise steady use would look like a new start
    // every 3 s.
    previousMicrophoneState = inUse;
}

void MeetingDetectionService::checkForMeetingApps() {
    std::optional<QString> frontmost;
    if (const auto application = m_workspace.frontmostApplication())
        frontmost = application->bundleIdentifier;
    checkForMeetingApps(frontmost);
}

void MeetingDetectionService::checkForMeetingApps(const std::optional<QString>& frontmost) {
    // The microphone and the front application are taken at the moment of asking and travel with
    // the request, while the exclusions are read when the answer arrives.
    const bool micInUse = m_inputDevice.isRunningSomewhere();
    // The processes are read as they are now, off the main thread; the workspace
    // answers in the order asked, so the outcomes keep the order of the evaluations.
    m_workspace.runningBundleIdentifiers(
        mainThreadCallback<QSet<QString>>(this, [this, frontmost, micInUse](const QSet<QString>& running) {
            const auto outcome =
                MeetingDetectionRules::evaluate(frontmost, running, micInUse, excludedAppBundles);
            updateMeetingState(outcome.isActive, outcome.appName);
        }));
}

void MeetingDetectionService::updateMeetingState(bool isActive, const std::optional<QString>& appName) {
    // Applied in a later turn of the main thread, in the order handed over.
    mainThreadCallback<>(this, [this, isActive, appName] {
        const bool wasActive = isMeetingActive.value();
        const bool sameApp = notifiedMeetingApp == appName;
        // Compared with the old state, so this must come before the assignments below. A meeting
        // after an inactive outcome qualifies even for the application notified last. During an
        // active one only a change qualifies, such as Zoom to Slack, and only if the last
        // notification was not dismissed.
        const bool notify = isActive && (!wasActive || (!sameApp && !userDismissedNotification));
        isMeetingActive = isActive;
        detectedMeetingApp = appName;
        // A dismissal lasts no longer than the meeting it was made in.
        if (!isActive)
            userDismissedNotification = false;
        if (notify)
            showMeetingNotification(appName);
    })();
}

void MeetingDetectionService::showMeetingNotification(const std::optional<QString>& appName) {
    const auto now = m_clock();
    // Leaves notifiedMeetingApp as it was, so a suppressed change can be tried again. With Zoom
    // announced at 0 s, Slack at 20 s is held back, but an evaluation at 65 s that still finds
    // Slack differs from Zoom and gets through. Exactly 60 s is enough.
    if (lastNotificationTime && now - *lastNotificationTime < notificationCooldown)
        return;
    // Recorded before the settings are known, so an attempt that ends without authorization uses
    // up the cooldown as well.
    lastNotificationTime = now;
    notifiedMeetingApp = appName;
    userDismissedNotification = false;
    // Asked for each attempt, because the user can change the permission while the program runs.
    m_notificationCenter.getNotificationSettings(
        mainThreadCallback<UserNotificationCenter::AuthorizationStatus>(
            this, [this, appName](auto status) { deliverMeetingNotification(status, appName); }));
}

void MeetingDetectionService::deliverMeetingNotification(UserNotificationCenter::AuthorizationStatus status,
                                                         const std::optional<QString>& appName) {
    using Status = UserNotificationCenter::AuthorizationStatus;
    if (status != Status::authorized) {
        m_notificationCenter.requestAuthorization(mainThreadCallback<bool>(this, [this](bool granted) {
            // A refusal is only a false here, so the status is read again: the alert is meant for
            // denied and for no other status.
            if (!granted)
                m_notificationCenter.getNotificationSettings(mainThreadCallback<Status>(
                    this, [this](Status settings) { showNotificationPermissionAlert(settings); }));
        }));
        return;
    }
    registerNotificationCategories();
    NotificationRequest request;
    // A new identifier for each request, so that no two notifications share one.
    request.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    request.content.title = QStringLiteral("Meeting detected");
    request.content.subtitle = appName.value_or(QStringLiteral("Unknown app"));
    request.content.body = QStringLiteral("Tap to start recording this meeting");
    request.content.sound = false;
    request.content.categoryIdentifier = categoryIdentifier;
    request.triggerTimeInterval = 1.0;
    m_notificationCenter.add(request);
}

void MeetingDetectionService::registerNotificationCategories() {
    using Option = NotificationAction::Option;
    NotificationCategory category{
        categoryIdentifier,
        {{QStringLiteral("START_RECORDING"), QStringLiteral("Start Recording"), Option::foreground},
         {QStringLiteral("OPEN_APP"), QStringLiteral("View Meetings"), Option::foreground},
         {QStringLiteral("DISMISS"), QStringLiteral("Dismiss"), Option::destructive}},
        true};
    m_notificationCenter.setNotificationCategories({category});
}

void MeetingDetectionService::showNotificationPermissionAlert(
    UserNotificationCenter::AuthorizationStatus status) {
    // The alert does not block, so a second denial while it is up must not stack another.
    if (status != UserNotificationCenter::AuthorizationStatus::denied || m_alertShown)
        return;
    // Read once and kept for the completion, so the button index is judged by the buttons that
    // were really shown.
    const bool canOpenSettings = m_workspace.canOpenNotificationSettings();
    MeetingDetectionAlert alert;
    alert.messageText = QStringLiteral("Notification Permission Required");
    if (canOpenSettings) {
        alert.informativeText = QStringLiteral(
            "Meeting detection requires notification permission to alert you when meetings are detected. "
            "Please enable notifications for BrindleQuorum in your desktop's notification settings.");
        alert.buttons = {QStringLiteral("Open Notification Settings"), QStringLiteral("Later")};
    } else {
        alert.informativeText = QStringLiteral(
            "Meeting detection requires notification permission to alert you when meetings are detected. "
            "No notification service answers on this desktop: start your desktop's notification service "
            "(for example dunst or xfce4-notifyd) so BrindleQuorum can show notifications.");
        alert.buttons = {QStringLiteral("Later")};
    }
    // Set before presenting, because a presenter may complete before it returns, as
    // MeetingDetectionAlert::present does. Set afterwards, the flag would stay true and block
    // every later alert.
    m_alertShown = true;
    // A dialog may be answered after the service is gone; the guarded pointer is then null and the
    // answer is dropped.
    m_presentAlert(alert, [self = QPointer(this), canOpenSettings](int button) {
        if (!self)
            return;
        self->m_alertShown = false;
        // Index 0 opens the settings only when that button was offered; in the one-button alert, 0
        // is Later.
        if (canOpenSettings && button == 0)
            self->m_workspace.openNotificationSettings();
    });
}

void MeetingDetectionService::handleNotificationDismissed() {
    // Holds back only a change of application within an active meeting. It ends with an inactive
    // outcome or with the next attempt that passes the cooldown.
    userDismissedNotification = true;
}
