#pragma once

#include "platform/ObservableObject.h"
#include "platform/Published.h"

#include <QObject>

#include <memory>

class NetworkReachability;

// Whether the computer is online, for the settings screen. `isConnected` is
// false until the source's first answer reaches the main thread's event loop;
// after that every change the source announces, on whatever thread, is applied
// there. Nothing is applied once the monitor is destroyed. Main thread only.
class ConnectivityMonitor : public QObject, public ObservableObject {
    Q_OBJECT
public:
    explicit ConnectivityMonitor(std::unique_ptr<NetworkReachability> source, QObject* parent = nullptr);
    ~ConnectivityMonitor() override;

    Published<bool> isConnected{*this, false};

private:
    std::unique_ptr<NetworkReachability> m_source;
};
