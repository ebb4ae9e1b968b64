#pragma once

#include <QList>
#include <QString>

#include <functional>

struct NotificationAction {
    enum class Option { foreground, destructive };
    QString identifier;
    QString title;
    Option options = Option::foreground;

    friend bool operator==(const NotificationAction&, const NotificationAction&) = default;
};

struct NotificationCategory {
    QString identifier;
    QList<NotificationAction> actions;
    // The user's dismissal is reported to the delegate as a response.
    bool customDismissAction = false;

    friend bool operator==(const NotificationCategory&, const NotificationCategory&) = default;
};

struct NotificationContent {
    QString title;
    QString subtitle;
    QString body;
    bool sound = false;
    QString categoryIdentifier;
};

struct NotificationRequest {
    QString identifier;
    NotificationContent content;
    double triggerTimeInterval = 0; // seconds from add() until it is shown
};

struct NotificationResponse {
    QString actionIdentifier;
    QString requestIdentifier;
    // The server's token for bringing a window forward with this answer; empty when it gave none.
    QString activationToken;
};

// Answers the centre's questions about one notification.
class UserNotificationCenterDelegate {
public:
    enum PresentationOption { banner = 1, list = 2, sound = 4 };
    using PresentationOptions = int;

    // Asked before a notification is shown; without banner or list it is not shown.
    virtual PresentationOptions willPresentNotification(const NotificationRequest& request) = 0;
    // The user acted on a notification; `completionHandler` must be called once.
    virtual void didReceiveNotificationResponse(const NotificationResponse& response,
                                                const std::function<void()>& completionHandler) = 0;

protected:
    ~UserNotificationCenterDelegate() = default;
};

// The desktop's user notifications. Answers may arrive on any thread; callers
// hand them to the main thread themselves. Call the centre on the main thread.
class UserNotificationCenter {
public:
    enum class AuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

    // The user clicked the notification itself.
    static constexpr const char* defaultActionIdentifier = "default";
    // The user closed the notification (only for categories with customDismissAction).
    static constexpr const char* dismissActionIdentifier = "dismiss";

    virtual ~UserNotificationCenter() = default;

    // The session's notification server (freedesktop Notifications on D-Bus).
    static UserNotificationCenter& current();

    virtual void
    getNotificationSettings(const std::function<void(AuthorizationStatus)>& completionHandler) = 0;
    virtual void requestAuthorization(const std::function<void(bool granted)>& completionHandler) = 0;
    // Replaces the whole set of categories; applied to requests when they are shown.
    virtual void setNotificationCategories(const QList<NotificationCategory>& categories) = 0;
    virtual void add(const NotificationRequest& request) = 0;
    // Not owned; nothing is reported while it is null.
    virtual void setDelegate(UserNotificationCenterDelegate* delegate) = 0;
};
