#include "OpenAIKeySource.h"

#include "ai/OpenAIManager.h"

OpenAIKeySource OpenAIKeySource::shared() {
    return OpenAIKeySource{[] { return OpenAIManager::shared().apiKey(APIProvider::openAI); },
                           [] { return OpenAIManager::hasValidAPIKey(APIProvider::openAI); }};
}
