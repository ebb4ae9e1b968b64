#include "AIPaneTexts.h"

namespace AIPaneTexts {

bool hasServerSection(APIProvider provider) {
    return provider == APIProvider::lmStudio || provider == APIProvider::ollama;
}

bool hasCredentialField(APIProvider provider) {
    return provider == APIProvider::openAI || provider == APIProvider::openRouter || provider == APIProvider::lmStudio;
}

QString credentialsSectionTitle(APIProvider provider) {
    return hasCredentialField(provider) ? QStringLiteral("Credentials") : QStringLiteral("Connection");
}

QString credentialsSectionFooter(APIProvider provider) {
    switch (provider) {
    case APIProvider::openAI:
        return QStringLiteral("Keys are stored in your keyring. This OpenAI field stays in sync with the OpenAI "
                              "key in Transcription.");
    case APIProvider::openRouter:
        return QStringLiteral("Keys are stored in your keyring.");
    case APIProvider::appleIntelligence:
        return QStringLiteral("Uses Apple's built-in on-device model. No API key required.");
    case APIProvider::lmStudio:
        return QStringLiteral("The token is optional and is only needed if you enabled auth in LM Studio. Tokens are "
                              "stored in your keyring.");
    case APIProvider::ollama:
        break;
    }
    return QStringLiteral("Ollama usually does not require authentication when running locally.");
}

QString credentialFieldTitle(APIProvider provider) {
    switch (provider) {
    case APIProvider::openAI:
        return QStringLiteral("OpenAI API key");
    case APIProvider::openRouter:
        return QStringLiteral("OpenRouter API key");
    case APIProvider::lmStudio:
        return QStringLiteral("LM Studio token");
    case APIProvider::appleIntelligence:
    case APIProvider::ollama:
        break;
    }
    return {};
}

QString credentialPlaceholder(APIProvider provider) {
    switch (provider) {
    case APIProvider::openAI:
    case APIProvider::openRouter:
        return QStringLiteral("sk-...");
    case APIProvider::lmStudio:
        return QStringLiteral("Optional bearer token");
    case APIProvider::appleIntelligence:
    case APIProvider::ollama:
        break;
    }
    return {};
}

QString testButtonTitle(APIProvider provider) {
    switch (provider) {
    case APIProvider::openAI:
    case APIProvider::openRouter:
        return QStringLiteral("Test Key");
    case APIProvider::appleIntelligence:
        return QStringLiteral("Check Availability");
    case APIProvider::lmStudio:
    case APIProvider::ollama:
        break;
    }
    return QStringLiteral("Test Connection");
}

QString defaultBaseURL(APIProvider provider) {
    switch (provider) {
    case APIProvider::lmStudio:
        return QStringLiteral("http://127.0.0.1:1234/v1");
    case APIProvider::ollama:
        return QStringLiteral("http://127.0.0.1:11434/v1");
    case APIProvider::openAI:
    case APIProvider::openRouter:
    case APIProvider::appleIntelligence:
        break;
    }
    return {};
}

QString baseURLHelp(APIProvider provider) {
    return QStringLiteral("Use the OpenAI-compatible %1 server URL. The default is %2.")
        .arg(APIProviders::rawValue(provider), defaultBaseURL(provider));
}

QString modelNamePlaceholder(APIProvider provider) {
    return provider == APIProvider::openRouter ? QStringLiteral("google/gemini-2.0-flash-lite-001")
                                               : QStringLiteral("llama3.2");
}

QString openAIModelTitle(OpenAIModel model) {
    switch (model) {
    case OpenAIModel::gpt4o:
        return QStringLiteral("GPT-4o");
    case OpenAIModel::gpt4oMini:
        return QStringLiteral("GPT-4o Mini");
    case OpenAIModel::o3Mini:
        return QStringLiteral("O3 Mini");
    case OpenAIModel::o1Mini:
        return QStringLiteral("O1 Mini");
    case OpenAIModel::o1:
        break;
    }
    return QStringLiteral("O1");
}

QString openAIModelDescription(OpenAIModel model) {
    switch (model) {
    case OpenAIModel::gpt4o:
        return QStringLiteral("Versatile flagship model with a large context window.");
    case OpenAIModel::gpt4oMini:
        return QStringLiteral("Fast, lower-cost default for routine summaries.");
    case OpenAIModel::o3Mini:
        return QStringLiteral("Reasoning-focused model for harder synthesis tasks.");
    case OpenAIModel::o1Mini:
        return QStringLiteral("Smaller reasoning model with lower latency.");
    case OpenAIModel::o1:
        break;
    }
    return QStringLiteral("Largest reasoning model, best reserved for complex prompts.");
}

} // namespace AIPaneTexts
