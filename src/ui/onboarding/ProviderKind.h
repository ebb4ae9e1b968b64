#pragma once

#include "ai/ProviderTraits.h"

namespace ProviderKind {

// OpenAI and OpenRouter: checked by their key; the others run on this computer.
inline bool isCloud(APIProvider provider) {
    return ProviderTraits::of(provider).needsKey;
}

} // namespace ProviderKind
