#pragma once

#include <QString>

#include <functional>
#include <optional>

class OpenAIManager;

// Where the transcription service gets the OpenAI key. Both are called on the
// main thread only, when a request is made: the key goes with the request, so
// no other thread ever asks for it.
struct OpenAIKeySource {
    // The trimmed key, or nothing.
    std::function<std::optional<QString>()> apiKey;
    // Whether the key looks usable for the cloud method.
    std::function<bool()> hasValidAPIKey;

    // `manager`'s OpenAI key, whose reading from the keychain this starts.
    // `manager` outlives the source. Main thread only.
    static OpenAIKeySource of(OpenAIManager& manager);
};
