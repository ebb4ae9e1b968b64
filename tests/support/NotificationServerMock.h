#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QList>
#include <QVariantList>

// The notification server DesktopSession starts (python-dbusmock's), as a
// test reads what it was asked and makes it answer as a user's clicks do.
namespace NotificationServerMock {

inline QDBusInterface mock(const QDBusConnection& bus) {
    return QDBusInterface(QStringLiteral("org.freedesktop.Notifications"),
                          QStringLiteral("/org/freedesktop/Notifications"),
                          QStringLiteral("org.freedesktop.DBus.Mock"), bus);
}

// The arguments of every call of `method` the server received, in order;
// dictionaries read as QVariantMap.
inline QList<QVariantList> methodCalls(const QDBusConnection& bus, const QString& method) {
    auto server = mock(bus);
    const auto reply = server.call(QStringLiteral("GetMethodCalls"), method);
    QList<QVariantList> calls;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return calls;
    const auto list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        quint64 time = 0;
        QVariantList arguments;
        list.beginStructure();
        list >> time >> arguments;
        list.endStructure();
        for (auto& argument : arguments)
            if (argument.canConvert<QDBusArgument>())
                argument = QVariant(qdbus_cast<QVariantMap>(argument.value<QDBusArgument>()));
        calls << arguments;
    }
    list.endArray();
    return calls;
}

// The ids of every CloseNotification call, in order.
inline QList<uint> closedIds(const QDBusConnection& bus) {
    QList<uint> ids;
    for (const auto& arguments : methodCalls(bus, QStringLiteral("CloseNotification")))
        ids << arguments.value(0).toUInt();
    return ids;
}

// Sends the server's signal `name` (ActionInvoked, ActivationToken, ...); true once sent.
inline bool emitSignal(const QDBusConnection& bus, const QString& name, const QString& signature,
                       const QVariantList& arguments) {
    auto server = mock(bus);
    return server.call(QStringLiteral("EmitSignal"), QStringLiteral("org.freedesktop.Notifications"), name, signature,
                       arguments)
               .type() == QDBusMessage::ReplyMessage;
}

} // namespace NotificationServerMock
