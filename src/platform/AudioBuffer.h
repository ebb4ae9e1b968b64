#pragma once

#include <cstdint>

// One captured buffer of interleaved samples; the memory belongs to the caller.
struct AudioBuffer {
    uint32_t channelCount = 0;
    uint32_t byteSize = 0;
    const void* data = nullptr;
};
