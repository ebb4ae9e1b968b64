#pragma once

#include "platform/UserNotificationCenter.h"

#include <functional>

class NotificationCenter;

// Routes the user's answer to a meeting-detected notification: "START_RECORDING"
// asks for a new recording, "OPEN_APP" and a click on the notification bring the
// application forward on the Meetings tab, closing it tells meeting detection
// the user dismissed it; anything else ("DISMISS" included) does nothing. The
// window comes forward with the answer's activation token.
// Stateless; called on the thread the notification centre delivers on.
class NotificationDelegate : public UserNotificationCenterDelegate {
public:
    // Defaults: raise the application's windows, and the recording control's
    // request for a new recording without a window to open.
    NotificationDelegate(NotificationCenter& commandBus, std::function<void()> activateApplication = {},
                         std::function<void()> requestStartNewRecording = {});

    NotificationDelegate(const NotificationDelegate&) = delete;
    NotificationDelegate& operator=(const NotificationDelegate&) = delete;

    static NotificationDelegate& shared();

    PresentationOptions willPresentNotification(const NotificationRequest& request) override;
    void didReceiveNotificationResponse(const NotificationResponse& response,
                                        const std::function<void()>& completionHandler) override;
    void handleResponse(const NotificationResponse& response, const std::function<void()>& completionHandler);

private:
    NotificationCenter& m_commandBus;
    std::function<void()> m_activateApplication;
    std::function<void()> m_requestStartNewRecording;
};
