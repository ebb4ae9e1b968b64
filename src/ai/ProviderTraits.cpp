#include "ProviderTraits.h"

using namespace std::chrono_literals;

namespace {

// In the order of APIProviders::allCases.
constexpr ProviderTraits table[] = {
    {
        .name = "OpenAI",
        .credentialAccount = "OpenAIAPIKey",
        .credentialName = "OpenAI API key",
        .addressAccount = nullptr,
        .cloudBaseURL = "https://api.openai.com/v1",
        .defaultBaseURL = nullptr,
        .needsKey = true,
        .runsOnDevice = false,
        .sendsSiteIdentification = false,
        .modelChoice = ModelChoice::openAIModels,
        .modelListing = ModelListing::openAICompatible,
        .generationTimeout = 60s,
    },
    {
        .name = "OpenRouter",
        .credentialAccount = "OpenRouterAPIKey",
        .credentialName = "OpenRouter API key",
        .addressAccount = nullptr,
        .cloudBaseURL = "https://openrouter.ai/api/v1",
        .defaultBaseURL = nullptr,
        .needsKey = true,
        .runsOnDevice = false,
        .sendsSiteIdentification = true,
        .modelChoice = ModelChoice::typed,
        .modelListing = ModelListing::openAICompatible,
        .generationTimeout = 60s,
    },
    {
        .name = "Apple Intelligence",
        .credentialAccount = nullptr,
        .credentialName = nullptr,
        .addressAccount = nullptr,
        .cloudBaseURL = nullptr,
        .defaultBaseURL = nullptr,
        .needsKey = false,
        .runsOnDevice = true,
        .sendsSiteIdentification = false,
        .modelChoice = ModelChoice::none,
        .modelListing = ModelListing::none,
        .generationTimeout = 60s,
    },
    {
        .name = "LM Studio",
        .credentialAccount = "LMStudioAPIToken",
        .credentialName = "LM Studio API token",
        .addressAccount = "LMStudioBaseURLUserInfo",
        .cloudBaseURL = nullptr,
        .defaultBaseURL = "http://127.0.0.1:1234/v1",
        .needsKey = false,
        .runsOnDevice = false,
        .sendsSiteIdentification = false,
        .modelChoice = ModelChoice::listedByServer,
        .modelListing = ModelListing::lmStudioNative,
        .generationTimeout = 180s,
    },
    {
        .name = "Ollama",
        .credentialAccount = nullptr,
        .credentialName = nullptr,
        .addressAccount = "OllamaBaseURLUserInfo",
        .cloudBaseURL = nullptr,
        .defaultBaseURL = "http://127.0.0.1:11434/v1",
        .needsKey = false,
        .runsOnDevice = false,
        .sendsSiteIdentification = false,
        .modelChoice = ModelChoice::typed,
        .modelListing = ModelListing::openAICompatible,
        .generationTimeout = 180s,
    },
};

static_assert(std::size(table) == APIProviders::allCases.size());
static_assert(
    [] {
        for (std::size_t index = 0; index < APIProviders::allCases.size(); ++index)
            if (static_cast<std::size_t>(APIProviders::allCases[index]) != index)
                return false;
        return true;
    }(),
    "the table is indexed by the provider");

} // namespace

const ProviderTraits& ProviderTraits::of(APIProvider provider) {
    return table[static_cast<std::size_t>(provider)];
}
