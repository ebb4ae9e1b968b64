/*
 * Builds the chat's errors in one place: each function supplies a code and a text, and make adds
 * the shared domain. Codes 1001 and 1003 each belong to two different errors, so a code alone does
 * not tell which one occurred; the description does.
 */
#include "ChatViewModelError.h"

namespace ChatViewModelError {
namespace {
// The only place that sets the domain, so an error added through it can be told from those of
// other layers.
Error make(int code, const QString& description) {
    return Error{QString::fromLatin1(domain), code, description};
}
} // namespace

Error openAIClientNotConfigured() {
    return make(1001, QStringLiteral("OpenAI client not configured"));
}
Error openRouterKeyNotFound() {
    return make(1001, QStringLiteral("OpenRouter API key not found"));
}
Error emptyOpenAIResponse() {
    return make(1002, QStringLiteral("Empty response from OpenAI"));
}
Error openRouterModelNotSpecified() {
    return make(1003, QStringLiteral("OpenRouter model name not specified"));
}
Error unreadableOpenRouterResponse() {
    return make(1003, QStringLiteral("Failed to read OpenRouter response"));
}
Error openRouterTimedOut() {
    return make(1004, QStringLiteral("OpenRouter request timed out"));
}
// The provider's message is appended unchanged: "quota exceeded" gives "OpenRouter error: quota
// exceeded" with code 1005.
Error openRouterError(const QString& message) {
    return make(1005, QStringLiteral("OpenRouter error: ") + message);
}
Error unparsableOpenRouterResponse() {
    return make(1006, QStringLiteral("Failed to parse OpenRouter response"));
}
// Only the description of the underlying error survives; its own code and domain are replaced.
Error openAIAPIError(const QString& description) {
    return make(1007, QStringLiteral("OpenAI API error: ") + description);
}
Error noOpenAIKey() {
    return make(1008, QStringLiteral("No OpenAI API key configured. Please add your API key in Settings."));
}
Error noOpenRouterKey() {
    return make(1009,
                QStringLiteral("No OpenRouter API key configured. Please add your API key in Settings."));
}
Error noOpenRouterModel() {
    return make(1010, QStringLiteral("No OpenRouter model specified. Please select a model in Settings."));
}
Error unsupportedProvider() {
    return make(1011,
                QStringLiteral("Meeting chat currently supports OpenAI and OpenRouter only. Local model chat "
                               "support has not been added yet."));
}

} // namespace ChatViewModelError
