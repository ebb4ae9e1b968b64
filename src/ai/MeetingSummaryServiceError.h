#pragma once

#include "platform/Error.h"

#include <QString>

#include <optional>

// The summary service's failures as Error values; the descriptions are shown to
// the user as they stand. `provider` is always the provider's display name and
// `url` an address without user information.
namespace MeetingSummaryServiceError {

inline constexpr auto domain = "MeetingSummaryServiceError";

enum Code {
    missingAPIKeyCode = 1,
    missingModelCode,
    connectionFailedCode,
    timedOutCode,
    requestFailedCode,
    invalidBaseURLCode,
    invalidResponseCode,
    emptyResponseCode,
};

Error missingAPIKey(const QString& provider);
Error missingModel(const QString& provider);
Error connectionFailed(const QString& provider, const QString& url);
// A connection failure where the network, not the server, is to blame.
Error networkUnreachable(const QString& provider, const QString& url);
Error timedOut(const QString& provider);
Error requestFailed(int statusCode, const std::optional<QString>& message);
Error invalidBaseURL();
Error invalidResponse();
Error emptyResponse();

} // namespace MeetingSummaryServiceError
