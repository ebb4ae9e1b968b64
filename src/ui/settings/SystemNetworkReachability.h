#pragma once

#include "NetworkReachability.h"

class QNetworkInformation;

// NetworkReachability over Qt's network information: the platform's default
// backend, else any backend that tells reachability. Online and site-wide
// networks count as reachable, as does a backend that cannot tell; a link
// without a route beyond this computer does not. Main thread.
class SystemNetworkReachability : public NetworkReachability {
    Q_OBJECT
public:
    explicit SystemNetworkReachability(QObject* parent = nullptr);

    bool isReachable() const override;

private:
    QNetworkInformation* m_information;
};
