#include "OpenAIKeySource.h"

#include "ai/OpenAIManager.h"

OpenAIKeySource OpenAIKeySource::of(OpenAIManager& manager) {
    // Made when the transcription service is, at start-up, while the key is first
    // asked for only when a recording starts. The keychain answers on its own
    // queue: begin reading the key now, so that the first chunk finds it.
    manager.loadCredentialIfNeeded(APIProvider::openAI);
    return OpenAIKeySource{
        .apiKey = [&manager] { return manager.apiKey(APIProvider::openAI); },
        .hasValidAPIKey = [&manager] { return manager.hasValidAPIKey(APIProvider::openAI); }};
}
