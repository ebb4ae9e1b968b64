#pragma once

#include "APIProvider.h"

#include <QString>

class QUrl;

// The addresses the providers are reached at: fixed for the cloud services,
// the user's for the local servers.
class ProviderEndpoint {
public:
    // The cloud service's fixed address; empty for a provider without one.
    static QString cloudBaseURL(APIProvider provider);
    static bool isLocalServer(APIProvider provider);
    // An absolute http(s) address with a host: a relative or host-less one would
    // only fail later with an obscure text.
    static bool isServerAddress(const QUrl& url);
    // A local server's address trimmed, with "/v1" as its path when it has none
    // and without slashes doubled before or left after "v1"; another
    // provider's only trimmed.
    static QString normalizeLocalBaseURL(const QString& text, APIProvider provider);
};
