/*
 * Decides at launch, over the session bus, whether this process becomes the application or passes
 * its request to the one already running. claim() exports the service object and asks the bus for
 * the name; when another process holds it, the object is withdrawn and handOver() sends the
 * request to that owner. Both calls block, each for at most callTimeout, so a launch can wait
 * about 10 seconds in the worst case.
 */
#include "SingleInstance.h"

#include "ApplicationDBusService.h"
#include "LaunchRequest.h"

#include "platform/Log.h"

#include <QDBusMessage>

namespace {

// org.freedesktop.DBus.RequestName's flag and answer.
constexpr uint doNotQueue = 0x4;
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;

Log log() {
    return Log(QStringLiteral("SingleInstance"));
}

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus)
    : m_bus(std::move(bus)), m_service(new ApplicationDBusService) {}

SingleInstance::~SingleInstance() {
    if (m_bus.isConnected())
        m_bus.unregisterObject(ApplicationDBusService::objectPath);
    delete m_service;
}

SingleInstance::Claim SingleInstance::claim(const LaunchRequest& request) {
    if (!m_bus.isConnected()) {
        log().error("No session bus: this instance runs on its own.");
        return Claim::primary;
    }
    // Served before the name is taken, so a caller that sees the name finds the object.
    m_bus.registerObject(ApplicationDBusService::objectPath, m_service,
                         QDBusConnection::ExportScriptableSlots);
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // Without this flag the bus would queue the process for the name and could make it the owner
    // later, after it had handed its request over.
    ask << ApplicationDBusService::serviceName << doNotQueue;
    const QDBusMessage answer = m_bus.call(ask, QDBus::Block, int(callTimeout.count()));
    // No usable answer counts as primary, so trouble on the bus does not keep the application from
    // starting.
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        log().error("The session bus did not give the application's name: %s",
                    qPrintable(answer.errorMessage()));
        return Claim::primary;
    }
    const uint result = answer.arguments().first().toUInt();
    if (result == primaryOwner || result == alreadyOwner)
        return Claim::primary;
    // Reached only when another process holds the name, so this one stops serving the object
    // before it calls the owner's.
    m_bus.unregisterObject(ApplicationDBusService::objectPath);
    return handOver(request) ? Claim::handedOver : Claim::failed;
}

bool SingleInstance::handOver(const LaunchRequest& request) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        ApplicationDBusService::serviceName, ApplicationDBusService::objectPath,
        ApplicationDBusService::interfaceName,
        request.action ? QStringLiteral("ActivateAction") : QStringLiteral("Activate"));
    // The launcher's tokens go along: only the running instance has a window to bring forward.
    if (request.action)
        call << *request.action << QVariant::fromValue(QVariantList()) << request.platformData;
    else
        call << request.platformData;
    const QDBusMessage answer = m_bus.call(call, QDBus::Block, int(callTimeout.count()));
    // The reply's content is not looked at: its arrival means the request was taken, while an
    // error or a timeout makes the claim fail.
    if (answer.type() == QDBusMessage::ReplyMessage)
        return true;
    log().error("The running instance did not take the launch: %s", qPrintable(answer.errorMessage()));
    return false;
}
