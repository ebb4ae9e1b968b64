#pragma once

#include "platform/ObservableObject.h"
#include "platform/Published.h"

#include <QObject>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class MeetingDetectionService;
class UserDefaults;
class UserNotificationCenter;

// The model behind the meeting-detection settings: the detection switch, four
// stored per-source preferences (kept, not used by detection) and mirrors of the
// detection state and of the permissions detection needs. Switching detection
// on also checks and asks for microphone access and notification permission.
// Main thread only.
class MeetingDetectionViewModel : public QObject, public ObservableObject {
    Q_OBJECT
public:
    explicit MeetingDetectionViewModel(MeetingDetectionService& detectionService, UserDefaults& defaults,
                                       UserNotificationCenter& notificationCenter, QObject* parent = nullptr);

    MeetingDetectionService& detectionService;

    // Writing any of these five runs its change handling.
    Published<bool> isEnabled{*this, false};
    Published<bool> detectCalendarEvents{*this, true};
    Published<bool> detectZoomMeetings{*this, true};
    Published<bool> detectTeamsMeetings{*this, true};
    Published<bool> detectGoogleMeetings{*this, true};

    Published<bool> isMeetingActive{*this, false};
    Published<std::optional<QString>> detectedMeetingApp{*this};
    Published<bool> hasMicrophonePermission{*this, false};
    Published<bool> hasNotificationPermission{*this, false};

    void loadSettings();

private:
    void handleEnabledChange(bool enabled);
    // Each stored preference with its key, in loading order.
    std::array<std::pair<Published<bool>*, QString>, 4> preferenceFlags();
    // Runs `handling` on every later assignment of `property`.
    void onAssignment(Published<bool>& property, std::function<void(bool)> handling);

    UserDefaults& m_defaults;
    UserNotificationCenter& m_notificationCenter;
    std::vector<Subscription> m_subscriptions;
};
