/*
 * Turns the desktop's calls into calls of the installed handlers, run through
 * WindowActivation::withToken with the token found in the platform data. Open takes Activate's
 * path, while ActivateAction also learns from its handler whether the name was known. Until
 * setHandlers() is called the handlers are empty, and an empty one is skipped.
 */
#include "ApplicationDBusService.h"

#include "platform/WindowActivation.h"

#include <QDBusError>

const QString ApplicationDBusService::serviceName = QStringLiteral("com.tolvenhardt.BrindleQuorum");
const QString ApplicationDBusService::objectPath = QStringLiteral("/com/tolvenhardt/BrindleQuorum");
const QString ApplicationDBusService::interfaceName = QStringLiteral("org.freedesktop.Application");
const QString ApplicationDBusService::activationTokenKey = QStringLiteral("activation-token");
const QString ApplicationDBusService::startupIdKey = QStringLiteral("desktop-startup-id");

namespace {
QString activationToken(const QVariantMap& platformData) {
    return platformData.value(ApplicationDBusService::activationTokenKey).toString();
}
} // namespace

ApplicationDBusService::ApplicationDBusService(QObject* parent) : QObject(parent) {}

void ApplicationDBusService::Activate(const QVariantMap& platformData) {
    if (m_handlers.activate)
        WindowActivation::withToken(activationToken(platformData), m_handlers.activate);
}

void ApplicationDBusService::Open(const QStringList&, const QVariantMap& platformData) {
    Activate(platformData);
}

void ApplicationDBusService::ActivateAction(const QString& actionName, const QVariantList&,
                                            const QVariantMap& platformData) {
    // The handler's answer comes out through the captured reference, so this relies on withToken
    // running the callback before it returns. With no handler installed it stays false, and the
    // call is answered as an unknown action.
    bool known = false;
    if (m_handlers.activateAction)
        WindowActivation::withToken(activationToken(platformData),
                                    [&] { known = m_handlers.activateAction(actionName); });
    if (known)
        return;
    // An error reply needs a D-Bus message to answer, so a direct C++ call just returns.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Unknown action: ") + actionName);
}
