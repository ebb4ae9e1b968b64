#pragma once

#include <cstdint>

// When a captured buffer was taken: its position on the device's sample clock
// and the matching host time in nanoseconds.
struct AudioTimeStamp {
    static constexpr uint32_t sampleTimeValid = 1;
    static constexpr uint32_t hostTimeValid = 2;

    double sampleTime = 0;
    uint64_t hostTime = 0;
    uint32_t flags = 0;
};
