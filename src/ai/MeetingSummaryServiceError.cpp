/*
 * Pairs each failure of the summary service with its code and a finished English sentence, into
 * which the arguments go unchanged.
 */
#include "MeetingSummaryServiceError.h"

namespace MeetingSummaryServiceError {

Error missingAPIKey(const QString& provider) {
    return {domain, missingAPIKeyCode, QStringLiteral("A valid API key is required for %1.").arg(provider)};
}

Error missingModel(const QString& provider) {
    return {domain, missingModelCode, QStringLiteral("Select or enter a model for %1.").arg(provider)};
}

Error connectionFailed(const QString& provider, const QString& url) {
    return {domain, connectionFailedCode,
            QStringLiteral("Could not connect to %1 at %2. Make sure the server is running.").arg(provider, url)};
}

// Shares connectionFailedCode with connectionFailed, so code that branches on the error code
// treats both alike and only the text differs.
Error networkUnreachable(const QString& provider, const QString& url) {
    return {domain, connectionFailedCode,
            QStringLiteral("Could not connect to %1 at %2. Check your network connection.").arg(provider, url)};
}

Error timedOut(const QString& provider) {
    return {domain, timedOutCode, QStringLiteral("%1 took too long to respond.").arg(provider)};
}

// A message from the server replaces the general sentence, and the status is then missing from the
// text. Without one, 503 gives "The AI service request failed with HTTP 503."
Error requestFailed(int statusCode, const std::optional<QString>& message) {
    return {domain, requestFailedCode,
            message ? *message
                    : QStringLiteral("The AI service request failed with HTTP %1.").arg(statusCode)};
}

Error invalidBaseURL() {
    return {domain, invalidBaseURLCode, QStringLiteral("The configured server URL is invalid.")};
}

Error invalidResponse() {
    return {domain, invalidResponseCode, QStringLiteral("The AI service returned an invalid response.")};
}

Error emptyResponse() {
    return {domain, emptyResponseCode, QStringLiteral("The AI service returned an empty response.")};
}

} // namespace MeetingSummaryServiceError
