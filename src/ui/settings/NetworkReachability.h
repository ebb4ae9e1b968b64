#pragma once

#include <QObject>

#include <memory>

// Whether this computer can reach the network, as some source tells it. The
// source may announce changes on any thread; readers queue them to their own.
class NetworkReachability : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isReachable() const = 0;

    // The system's network information (QNetworkInformation) with the best
    // backend that loads; where none does, the network counts as reachable.
    static std::unique_ptr<NetworkReachability> system();

signals:
    void reachabilityChanged(bool reachable);
};
