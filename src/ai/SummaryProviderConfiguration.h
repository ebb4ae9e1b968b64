#pragma once

#include "APIProvider.h"

#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

// One provider endpoint, built from the stored settings and handed to every call
// of the summary service. A plain value.
struct SummaryProviderConfiguration {
    APIProvider provider = APIProvider::openAI;
    // The API root under which "chat/completions" and "models" are appended;
    // absent for the on-device provider.
    std::optional<QUrl> baseURL;
    std::optional<QString> modelName;
    // Sent as a bearer token; never logged or shown.
    std::optional<QString> apiKey;
    // Only headers with a non-empty value are sent.
    QMap<QString, QString> extraHeaders;
};
