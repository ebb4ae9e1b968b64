#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// The application's org.freedesktop.Application object on the session bus, at
// objectPath under the bus name serviceName: the desktop (and a second launch)
// activates the running instance through it and runs the desktop file's actions
// through ActivateAction. It forwards each call to its handlers, offering the
// caller's activation token to the windows they bring forward; an action they
// do not know is answered with an InvalidArgs error. Calls are served by the
// main loop.
//
// Main thread only.
class ApplicationDBusService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    static const QString serviceName;
    static const QString objectPath;
    static const QString interfaceName;
    // The platform data's keys for the launcher's tokens.
    static const QString activationTokenKey;
    static const QString startupIdKey;

    struct Handlers {
        std::function<void()> activate;
        // False for an action name it does not know.
        std::function<bool(const QString& actionName)> activateAction;
    };

    explicit ApplicationDBusService(QObject* parent = nullptr);

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    // The application opens no documents: the addresses are ignored and the window comes to the front.
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& actionName, const QVariantList& parameter,
                                     const QVariantMap& platformData);

private:
    Handlers m_handlers;
};
