#pragma once

#include "platform/Error.h"
#include "platform/OnDeviceLanguageModel.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

enum class AppleIntelligenceAvailability { available, notEnabled, modelNotReady, deviceNotEligible, unsupported };

// Errors of on-device generation, as Error values of the domain below.
namespace AppleIntelligenceServiceError {
inline constexpr auto domain = "AppleIntelligenceServiceError";
enum Code { unavailableCode = 1, emptyResponseCode = 2 };
Error unavailable(const QString& message);
Error emptyResponse();
} // namespace AppleIntelligenceServiceError

// The provider "Apple Intelligence": the system's on-device language model.
// Stateless: availability is read afresh on every call, from any thread; each
// generation runs in a session of its own. Every operation takes the model it
// asks.
namespace AppleIntelligenceService {

AppleIntelligenceAvailability availabilityStatus(const OnDeviceLanguageModel& model);
bool isAvailable(const OnDeviceLanguageModel& model);
// Nothing when available, otherwise why not, fit to show to the user.
std::optional<QString> unavailableMessage(const OnDeviceLanguageModel& model);
QString statusMessage(AppleIntelligenceAvailability availability);
// A hint for users of another provider, or nothing.
std::optional<QString> setupHint(const OnDeviceLanguageModel& model);

using Completion = std::function<void(Result<QString>)>;

// Completes once on the main thread with the trimmed, non-empty answer; dropped
// when `context` is destroyed first.
void generate(const std::optional<QString>& instructions, const QString& prompt,
              std::optional<int> maximumResponseTokens, std::optional<double> temperature, QObject* context,
              Completion completion, OnDeviceLanguageModel& model);

} // namespace AppleIntelligenceService
