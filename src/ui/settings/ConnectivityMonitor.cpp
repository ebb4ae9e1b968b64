#include "ConnectivityMonitor.h"

#include "NetworkReachability.h"

ConnectivityMonitor::ConnectivityMonitor(std::unique_ptr<NetworkReachability> source, QObject* parent)
    : QObject(parent), m_source(std::move(source)) {
    // Queued, so a source answering on another thread (or at once) changes the
    // value only on the main thread, and never after this monitor is gone.
    connect(m_source.get(), &NetworkReachability::reachabilityChanged, this,
            [this](bool reachable) { isConnected = reachable; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, [this] { isConnected = m_source->isReachable(); }, Qt::QueuedConnection);
}

ConnectivityMonitor::~ConnectivityMonitor() = default;
