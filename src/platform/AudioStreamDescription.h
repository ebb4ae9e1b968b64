#pragma once

#include <cstdint>

// The layout of the samples a capture delivers.
struct AudioStreamDescription {
    static constexpr uint32_t formatFlagIsFloat = 1;

    double sampleRate = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
};
