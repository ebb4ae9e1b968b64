#pragma once

#include "ai/APIProvider.h"

namespace ProviderKind {

// OpenAI and OpenRouter: checked by their key; the others run on this computer.
inline bool isCloud(APIProvider provider) {
    return provider == APIProvider::openAI || provider == APIProvider::openRouter;
}

} // namespace ProviderKind
