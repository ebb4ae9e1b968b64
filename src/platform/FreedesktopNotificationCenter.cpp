/*
 * Shows notifications through the desktop's notification server and reports the user's answers to
 * the delegate. A request waits for its timer, passes the delegate's presentation check and goes
 * out as an asynchronous Notify call. The id in the reply becomes the key in m_shown, through
 * which later signals find their request. An action or a close removes that entry, so a
 * notification is answered at most once.
 */
#include "FreedesktopNotificationCenter.h"

#include "Log.h"
#include "SharedInstance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// Closed by the user, in the server's NotificationClosed reasons.
constexpr uint closedByUser = 2;
// A server that does not answer in this time counts as absent.
constexpr int callTimeoutMs = 2000;

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)) {
    // Without a bus there are no signals to subscribe to; the methods that make calls check the
    // connection again themselves.
    if (!m_connection.isConnected())
        return;
    // The empty service name accepts any sender, so path and interface do the filtering. The slots
    // are found by their signature text, whose types must match the signal's arguments: uint for
    // an id, QString for a string.
    m_connection.connect(QString(), path, interface, QStringLiteral("ActivationToken"), this,
                         SLOT(activationToken(uint, QString)));
    m_connection.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), this,
                         SLOT(actionInvoked(uint, QString)));
    m_connection.connect(QString(), path, interface, QStringLiteral("NotificationClosed"), this,
                         SLOT(notificationClosed(uint, uint)));
}

UserNotificationCenter& UserNotificationCenter::current() {
    return SharedInstance<UserNotificationCenter>::get("UserNotificationCenter");
}

void FreedesktopNotificationCenter::getNotificationSettings(
    const std::function<void(AuthorizationStatus)>& completionHandler) {
    // On this path the handler runs before the function returns; otherwise it runs later, from the
    // event loop.
    if (!m_connection.isConnected()) {
        completionHandler(AuthorizationStatus::denied);
        return;
    }
    // Owned by this object until it finishes, so destroying the center also drops the pending
    // answer and its handler.
    auto* watcher = new QDBusPendingCallWatcher(
        m_connection.asyncCall(call(QStringLiteral("GetServerInformation")), callTimeoutMs), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [completionHandler](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            completionHandler(w->isError() ? AuthorizationStatus::denied : AuthorizationStatus::authorized);
        });
}

void FreedesktopNotificationCenter::requestAuthorization(const std::function<void(bool)>& completionHandler) {
    getNotificationSettings([completionHandler](AuthorizationStatus status) {
        completionHandler(status == AuthorizationStatus::authorized);
    });
}

void FreedesktopNotificationCenter::setNotificationCategories(const QList<NotificationCategory>& categories) {
    // Replaces the whole list; categories from an earlier call are gone unless passed again.
    m_categories = categories;
}

void FreedesktopNotificationCenter::add(const NotificationRequest& request) {
    // The interval is in seconds: 1.5 becomes 1500 ms. The request is copied into the timer, which
    // is dropped if this object is destroyed first.
    QTimer::singleShot(std::chrono::milliseconds(qRound64(request.triggerTimeInterval * 1000)), this,
                       [this, request] { send(request); });
}

void FreedesktopNotificationCenter::send(const NotificationRequest& request) {
    if (!m_connection.isConnected())
        return;
    if (m_delegate) {
        // The delegate is asked when the notification is due, not when it was added; unless it
        // allows a banner or a list entry, nothing is sent.
        const auto options = m_delegate->willPresentNotification(request);
        if (!(options & (UserNotificationCenterDelegate::banner | UserNotificationCenterDelegate::list)))
            return;
    }
    // Categories apply when the notification is shown, as registered at that time.
    Shown shown{request.identifier, false, {}};
    // Actions travel as a flat list of key and label pairs, so each entry must add exactly two
    // strings.
    QStringList actions{QString::fromLatin1(defaultActionIdentifier), QString()};
    for (const auto& category : std::as_const(m_categories)) {
        if (category.identifier != request.content.categoryIdentifier)
            continue;
        shown.reportsDismissal = category.customDismissAction;
        for (const auto& action : category.actions)
            actions << action.identifier << action.title;
    }
    // The server has no subtitle, so it leads the body.
    QStringList body;
    for (const auto& part : {request.content.subtitle, request.content.body})
        if (!part.isEmpty())
            body << part;
    QVariantMap hints{{QStringLiteral("suppress-sound"), !request.content.sound}};

    auto message = call(QStringLiteral("Notify"));
    // The argument order and D-Bus types are fixed by the Notify method, hence the explicit uint
    // and int. 0 replaces no earlier notification, and -1 leaves the expiry to the server.
    message << QStringLiteral("BrindleQuorum") << uint(0) << QString() << request.content.title
            << body.join(QLatin1Char('\n')) << actions << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, shown](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            Log("Notifications").error("notification not shown: %s", qPrintable(reply.error().message()));
            return;
        }
        // The server's id is known only now, so the entry waits in the lambda's copy until here; a
        // failed call leaves no entry.
        m_shown.insert(reply.value(), shown);
    });
}

// Sent just before the action it belongs to.
void FreedesktopNotificationCenter::activationToken(uint id, const QString& token) {
    // The signals also arrive for other programs' notifications; an unknown id is ignored without
    // creating an entry.
    if (const auto shown = m_shown.find(id); shown != m_shown.end())
        shown->activationToken = token;
}

void FreedesktopNotificationCenter::actionInvoked(uint id, const QString& actionKey) {
    // An action ends the notification for us: a close that servers send after
    // it is not the user's dismissal.
    const auto shown = m_shown.take(id);
    // take() gives a default entry for an unknown id, so an empty identifier means "not ours". A
    // request needs a non-empty identifier for its answers to get through.
    if (shown.requestIdentifier.isEmpty())
        return;
    // Servers that keep a notification after its action would leave it up, used.
    auto close = call(QStringLiteral("CloseNotification"));
    close << id;
    // Sent without waiting for a reply. The entry is already removed, so the close signal that
    // follows finds nothing and reports no dismissal.
    m_connection.send(close);
    respond({actionKey, shown.requestIdentifier, shown.activationToken});
}

void FreedesktopNotificationCenter::notificationClosed(uint id, uint reason) {
    // Removed before the reason is checked, so notifications that expire also leave the map.
    const auto shown = m_shown.take(id);
    if (shown.requestIdentifier.isEmpty() || reason != closedByUser || !shown.reportsDismissal)
        return;
    respond({QString::fromLatin1(dismissActionIdentifier), shown.requestIdentifier, {}});
}

void FreedesktopNotificationCenter::respond(const NotificationResponse& response) {
    // The delegate is optional; the completion passed along does nothing, as no work here waits
    // for it.
    if (m_delegate)
        m_delegate->didReceiveNotificationResponse(response, [] {});
}
