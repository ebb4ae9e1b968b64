#include "ProviderReply.h"

#include <QNetworkReply>

bool ProviderReply::isConnectionFailure() const {
    switch (transferError.code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::InsecureRedirectError:
        return true;
    default:
        return false;
    }
}

bool ProviderReply::isNetworkFailure() const {
    switch (transferError.code) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return true;
    default:
        return false;
    }
}
