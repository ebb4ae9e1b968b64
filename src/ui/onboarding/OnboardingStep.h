#pragma once

#include <array>
#include <optional>

// The onboarding's steps in the order of the flow; the raw value is the
// position, which the step walk and the header's counter use.
enum class OnboardingStep { welcome = 0, permissions = 1, apiKey = 2, completion = 3 };

namespace OnboardingSteps {

inline constexpr std::array<OnboardingStep, 4> allCases = {OnboardingStep::welcome, OnboardingStep::permissions,
                                                           OnboardingStep::apiKey, OnboardingStep::completion};

inline constexpr int rawValue(OnboardingStep step) {
    return static_cast<int>(step);
}

// Nothing for a value outside 0 to 3.
inline constexpr std::optional<OnboardingStep> fromRawValue(int value) {
    if (value < 0 || value >= int(allCases.size()))
        return std::nullopt;
    return allCases[size_t(value)];
}

} // namespace OnboardingSteps
