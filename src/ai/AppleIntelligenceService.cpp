/*
 * Puts an on-device language model behind a check of its availability and turns its answers into
 * trimmed text or an error. The model's availability is mapped to a smaller set of states, and
 * each state to a sentence for the user. Generation asks for that sentence first: if there is one,
 * it becomes the error and the model is never called. No state is kept here, so availability is
 * read from the model again on every call.
 */
#include "AppleIntelligenceService.h"

#include "platform/MainThread.h"

namespace AppleIntelligenceServiceError {

Error unavailable(const QString& message) {
    return Error{domain, unavailableCode, message};
}

Error emptyResponse() {
    return Error{domain, emptyResponseCode, QStringLiteral("Apple Intelligence returned an empty response.")};
}

} // namespace AppleIntelligenceServiceError

namespace AppleIntelligenceService {

using Availability = OnDeviceLanguageModel::Availability;

AppleIntelligenceAvailability availabilityStatus(const OnDeviceLanguageModel& model) {
    switch (model.availability()) {
    case Availability::available:
        return AppleIntelligenceAvailability::available;
    case Availability::appleIntelligenceNotEnabled:
        return AppleIntelligenceAvailability::notEnabled;
    case Availability::modelNotReady:
        return AppleIntelligenceAvailability::modelNotReady;
    case Availability::deviceNotEligible:
        return AppleIntelligenceAvailability::deviceNotEligible;
    // An unsupported system and an unnamed reason both end as unsupported, so statusMessage gives
    // them the same text.
    case Availability::unsupportedSystem:
    case Availability::otherReason:
        break;
    }
    return AppleIntelligenceAvailability::unsupported;
}

bool isAvailable(const OnDeviceLanguageModel& model) {
    return model.availability() == Availability::available;
}

QString statusMessage(AppleIntelligenceAvailability availability) {
    switch (availability) {
    case AppleIntelligenceAvailability::available:
        return QStringLiteral("Apple Intelligence is ready on this computer.");
    case AppleIntelligenceAvailability::notEnabled:
        return QStringLiteral("Turn on Apple Intelligence in System Settings, then try again.");
    case AppleIntelligenceAvailability::modelNotReady:
        return QStringLiteral("Apple Intelligence is still preparing its system model on this computer.");
    case AppleIntelligenceAvailability::deviceNotEligible:
        return QStringLiteral("Apple Intelligence is not supported on this computer.");
    case AppleIntelligenceAvailability::unsupported:
        break;
    }
    return QStringLiteral("Apple Intelligence requires macOS 26 or later.");
}

// Empty means the model can be used; generate relies on this to decide whether to go on.
std::optional<QString> unavailableMessage(const OnDeviceLanguageModel& model) {
    if (isAvailable(model))
        return std::nullopt;
    return statusMessage(availabilityStatus(model));
}

// Unlike unavailableMessage, this also has a text for a ready model, and none where the user can't
// act, such as on an ineligible device.
std::optional<QString> setupHint(const OnDeviceLanguageModel& model) {
    switch (model.availability()) {
    case Availability::available:
        return QStringLiteral("This computer also supports Apple Intelligence, Apple's built-in on-device model.");
    case Availability::appleIntelligenceNotEnabled:
        return QStringLiteral("This computer supports Apple Intelligence. Turn it on in System Settings if you want "
                              "Apple's built-in on-device model.");
    case Availability::modelNotReady:
        return QStringLiteral("This computer supports Apple Intelligence. Let macOS finish preparing the system model "
                              "if you want a built-in local option.");
    case Availability::unsupportedSystem:
    case Availability::deviceNotEligible:
    case Availability::otherReason:
        break;
    }
    return std::nullopt;
}

void generate(const std::optional<QString>& instructions, const QString& prompt,
              std::optional<int> maximumResponseTokens, std::optional<double> temperature, QObject* context,
              Completion completion, OnDeviceLanguageModel& model) {
    // This branch moves the completion away, so it must return before the code below moves it
    // again.
    if (const auto message = unavailableMessage(model)) {
        MainThread::post(context, [completion = std::move(completion), message = *message] {
            completion(AppleIntelligenceServiceError::unavailable(message));
        });
        return;
    }
    // Empty instructions are passed on as none; instructions of only spaces are not empty and go
    // through as they are.
    const auto sessionInstructions =
        instructions && !instructions->isEmpty() ? instructions : std::optional<QString>();
    // The options take the temperature first, the reverse of this function's parameter order.
    model.respond(sessionInstructions, prompt, {temperature, maximumResponseTokens}, context,
                  [completion = std::move(completion)](Result<QString> response) {
                      // The model's own error reaches the caller unchanged.
                      if (!response)
                          return completion(response.error());
                      // Trimming comes before the empty check, so an answer of only spaces or line
                      // breaks is reported as an empty response, while " Hi\n" arrives as "Hi".
                      const QString text = response.value().trimmed();
                      if (text.isEmpty())
                          return completion(AppleIntelligenceServiceError::emptyResponse());
                      completion(text);
                  });
}

} // namespace AppleIntelligenceService
