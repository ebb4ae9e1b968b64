/*
 * Connects the settings' switches to the detection service and the stored preferences. State flows
 * in through mirrors of the service's properties, and changes flow out through handlers attached
 * with onAssignment. Switching detection on goes to the service first and then asks for whichever
 * permissions are not known to be granted. The constructor's order matters: mirrors, handlers,
 * then the stored preferences.
 */
#include "MeetingDetectionViewModel.h"

#include "MeetingDetectionService.h"

#include "platform/MainThreadCallback.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"

namespace {

// The target is held by reference, so the subscription must end before it does. The model's
// subscriptions are its last member and are therefore destroyed before the properties they write
// to.
template <class T> Subscription mirror(Published<T>& source, Published<T>& target) {
    return source.subscribe([&target](const T& value) { target = value; });
}

} // namespace

MeetingDetectionViewModel::MeetingDetectionViewModel(MeetingDetectionService& service, UserDefaults& defaults,
                                                     UserNotificationCenter& notificationCenter,
                                                     QObject* parent)
    : QObject(parent), detectionService(service), m_defaults(defaults),
      m_notificationCenter(notificationCenter) {
    // Copied before its handler is attached, so creating the model neither restarts detection nor
    // asks for permissions.
    isEnabled = detectionService.isEnabled.value();
    m_subscriptions.push_back(mirror(detectionService.isMeetingActive, isMeetingActive));
    m_subscriptions.push_back(mirror(detectionService.detectedMeetingApp, detectedMeetingApp));
    m_subscriptions.push_back(mirror(detectionService.hasMicrophonePermission, hasMicrophonePermission));

    onAssignment(isEnabled, [this](bool enabled) { handleEnabledChange(enabled); });
    // The key is captured by copy, since the array it comes from lasts only for this loop.
    for (const auto& [flag, key] : preferenceFlags())
        onAssignment(*flag, [this, key](bool value) { m_defaults.set(key, value); });
    loadSettings();
}

std::array<std::pair<Published<bool>*, QString>, 4> MeetingDetectionViewModel::preferenceFlags() {
    return {{{&detectCalendarEvents, QStringLiteral("detectCalendarEvents")},
             {&detectZoomMeetings, QStringLiteral("detectZoomMeetings")},
             {&detectTeamsMeetings, QStringLiteral("detectTeamsMeetings")},
             {&detectGoogleMeetings, QStringLiteral("detectGoogleMeetings")}}};
}

void MeetingDetectionViewModel::onAssignment(Published<bool>& property, std::function<void(bool)> handling) {
    m_subscriptions.push_back(
        property.subscribe([handling = std::move(handling), current = true](bool value) mutable {
            // Subscribing calls back at once with the value already held. That first call clears
            // the flag and is dropped; every later one is handled.
            if (std::exchange(current, false))
                return;
            handling(value);
        }));
}

void MeetingDetectionViewModel::loadSettings() {
    // A preference that was never stored counts as on. The handlers are already attached, so each
    // value is also written back and a missing key becomes a stored true.
    for (const auto& [flag, key] : preferenceFlags())
        *flag = m_defaults.contains(key) ? m_defaults.boolValue(key) : true;
}

void MeetingDetectionViewModel::handleEnabledChange(bool enabled) {
    using Status = UserNotificationCenter::AuthorizationStatus;
    detectionService.isEnabled = enabled;
    if (!enabled)
        return;
    // The result comes back through the mirror into hasMicrophonePermission, which the test below
    // relies on.
    detectionService.checkMicrophonePermission();
    m_notificationCenter.getNotificationSettings(mainThreadCallback<Status>(
        this, [this](Status status) { hasNotificationPermission = status == Status::authorized; }));
    if (!hasMicrophonePermission.value())
        detectionService.requestMicrophonePermission([](bool) {});
    if (hasNotificationPermission.value())
        return;
    m_notificationCenter.requestAuthorization(mainThreadCallback<bool>(this, [this](bool granted) {
        hasNotificationPermission = granted;
        // The service shows its alert only for denied, so the status is read again after a
        // refusal. Going through the service also shares its guard against a second alert while
        // one is up.
        if (!granted)
            m_notificationCenter.getNotificationSettings(mainThreadCallback<Status>(
                this, [this](Status status) { detectionService.showNotificationPermissionAlert(status); }));
    }));
}
