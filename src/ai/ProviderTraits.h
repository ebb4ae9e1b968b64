#pragma once

#include "APIProvider.h"

#include <chrono>

// How the model a provider writes with is chosen.
enum class ModelChoice {
    none,           // the on-device model: there is nothing to choose
    openAIModels,   // one of the OpenAIModel cases
    typed,          // an id the user types
    listedByServer, // one of the models the server lists
};

// How a provider's models are listed.
enum class ModelListing {
    none,             // the on-device model lists none
    openAICompatible, // GET <base>/models
    lmStudioNative,   // LM Studio's own REST API, which also loads a model on request
};

// What a provider is: the facts the settings, the keychain, the endpoints, the
// notes and the screens read instead of asking which provider it is. One
// record per provider, in ProviderTraits.cpp; the screens keep their own texts.
struct ProviderTraits {
    // The raw value: stored, and shown to the user.
    const char* name;
    // The keychain account of its key or token; null for a provider without one.
    const char* credentialAccount;
    // What the user calls that credential.
    const char* credentialName;
    // The keychain account of the user information of its address; null unless
    // the address is the user's (a local server's).
    const char* addressAccount;
    // The cloud service's fixed address; null for the others.
    const char* cloudBaseURL;
    // A local server's address until the user gives another; null for the others.
    const char* defaultBaseURL;
    // Nothing can be asked without a key, which looks like keyPrefix followed
    // by more, minimumKeyLength characters in all.
    bool needsKey;
    // Runs on this computer through the platform's language model, not over HTTP.
    bool runsOnDevice;
    // Sends the site's address and name (OpenRouter's "HTTP-Referer" and "X-Title").
    bool sendsSiteIdentification;
    ModelChoice modelChoice;
    ModelListing modelListing;
    // How long a notes or title request may stay idle.
    std::chrono::seconds generationTimeout;

    static constexpr auto keyPrefix = "sk-";
    static constexpr int minimumKeyLength = 20;

    bool hasCredential() const { return credentialAccount != nullptr; }
    bool isLocalServer() const { return defaultBaseURL != nullptr; }

    static const ProviderTraits& of(APIProvider provider);
};
