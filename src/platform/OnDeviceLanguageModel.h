#pragma once

#include "Error.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

// The operating system's on-device language model. Linux ships none, so the
// system model reports itself unsupported and never generates; tests drive the
// other states with a scripted model of their own.
class OnDeviceLanguageModel {
public:
    enum class Availability {
        available,
        unsupportedSystem, // the system has no on-device model at all
        deviceNotEligible,
        appleIntelligenceNotEnabled,
        modelNotReady,
        otherReason, // a reason the system may add later
    };

    struct GenerationOptions {
        std::optional<double> temperature;
        std::optional<int> maximumResponseTokens;
    };

    using Completion = std::function<void(Result<QString>)>;

    virtual ~OnDeviceLanguageModel() = default;

    // Read afresh on every call; safe from any thread.
    virtual Availability availability() const = 0;

    // One generation in a session of its own (no instructions when absent).
    // Completes once on the main thread with the response content, untrimmed;
    // dropped when `context` is destroyed first.
    virtual void respond(const std::optional<QString>& instructions, const QString& prompt,
                         const GenerationOptions& options, QObject* context, Completion completion) = 0;

    // The system's model, living for the whole process.
    static OnDeviceLanguageModel& systemDefault();
};
