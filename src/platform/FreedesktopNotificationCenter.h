#pragma once

#include "UserNotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

class QDBusPendingCallWatcher;

// User notifications through org.freedesktop.Notifications on a D-Bus session.
// Authorized while a notification server answers; there is no prompt, so an
// authorization request answers the same. A request is sent after its trigger
// interval with its category's actions plus "default" (a click on the body);
// the server's id is mapped back to the request's identifier so actions and a
// close by the user reach the delegate. An action comes with the activation
// token the server sent just before it, and closes its notification. Lives on
// the main thread.
class FreedesktopNotificationCenter : public QObject, public UserNotificationCenter {
    Q_OBJECT
public:
    explicit FreedesktopNotificationCenter(QDBusConnection connection = QDBusConnection::sessionBus(),
                                           QObject* parent = nullptr);

    void getNotificationSettings(const std::function<void(AuthorizationStatus)>& completionHandler) override;
    void requestAuthorization(const std::function<void(bool granted)>& completionHandler) override;
    void setNotificationCategories(const QList<NotificationCategory>& categories) override;
    void add(const NotificationRequest& request) override;
    void setDelegate(UserNotificationCenterDelegate* delegate) override { m_delegate = delegate; }

private slots:
    void activationToken(uint id, const QString& token);
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    struct Shown {
        QString requestIdentifier;
        bool reportsDismissal = false;
        QString activationToken;
    };

    void send(const NotificationRequest& request);
    void respond(const NotificationResponse& response);

    QDBusConnection m_connection;
    UserNotificationCenterDelegate* m_delegate = nullptr;
    QList<NotificationCategory> m_categories;
    QHash<uint, Shown> m_shown; // by the server's notification id
};
