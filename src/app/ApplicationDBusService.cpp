#include "ApplicationDBusService.h"

#include <QDBusError>

const QString ApplicationDBusService::serviceName = QStringLiteral("com.tolvenhardt.BrindleQuorum");
const QString ApplicationDBusService::objectPath = QStringLiteral("/com/tolvenhardt/BrindleQuorum");
const QString ApplicationDBusService::interfaceName = QStringLiteral("org.freedesktop.Application");

ApplicationDBusService::ApplicationDBusService(QObject* parent) : QObject(parent) {}

void ApplicationDBusService::Activate(const QVariantMap&) {
    if (m_handlers.activate)
        m_handlers.activate();
}

void ApplicationDBusService::Open(const QStringList&, const QVariantMap& platformData) {
    Activate(platformData);
}

void ApplicationDBusService::ActivateAction(const QString& actionName, const QVariantList&,
                                            const QVariantMap&) {
    if (m_handlers.activateAction && m_handlers.activateAction(actionName))
        return;
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Unknown action: ") + actionName);
}
