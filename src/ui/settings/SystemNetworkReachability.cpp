/*
 * Reduces Qt's reachability states to a yes or no and passes changes on as a signal. The backend
 * is loaded when the first object is constructed and shared by later ones, which hold a plain
 * pointer to it. Without a backend the answer stays yes and no change is signalled.
 */
#include "SystemNetworkReachability.h"

#include "platform/Log.h"

#include <QNetworkInformation>

namespace {
const Log& connectivityLog() {
    static const Log instance(QStringLiteral("ConnectivityMonitor"));
    return instance;
}

// Loads a backend once per process; nothing when none loads.
QNetworkInformation* loadedInformation() {
    // The static keeps a null result too, so a failed load is not tried again in this process.
    static QNetworkInformation* const information = [] {
        if (QNetworkInformation::loadDefaultBackend() ||
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
            auto* loaded = QNetworkInformation::instance();
            connectivityLog().info("Network information from the backend \"%s\"", qUtf8Printable(loaded->backendName()));
            return loaded;
        }
        connectivityLog().info("No network information backend loaded (available: \"%s\"); the network counts as reachable",
                   qUtf8Printable(QNetworkInformation::availableBackends().join(QStringLiteral(", "))));
        return static_cast<QNetworkInformation*>(nullptr);
    }();
    return information;
}

// Unknown falls on the reachable side, so a backend that cannot tell blocks nothing.
bool reachable(QNetworkInformation::Reachability reachability) {
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return false;
    case QNetworkInformation::Reachability::Unknown:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    return true;
}
} // namespace

std::unique_ptr<NetworkReachability> NetworkReachability::system() {
    return std::make_unique<SystemNetworkReachability>();
}

SystemNetworkReachability::SystemNetworkReachability(QObject* parent)
    : NetworkReachability(parent), m_information(loadedInformation()) {
    // Each backend change is forwarded after mapping, without comparing it to the last one: going
    // from Unknown to Online emits true although isReachable() was already true.
    if (m_information)
        connect(m_information, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability value) { emit reachabilityChanged(reachable(value)); });
}

bool SystemNetworkReachability::isReachable() const {
    return !m_information || reachable(m_information->reachability());
}
