#include "APIProvider.h"

#include "RawValue.h"

namespace APIProviders {

QString rawValue(APIProvider provider) {
    switch (provider) {
    case APIProvider::openAI:
        return QStringLiteral("OpenAI");
    case APIProvider::openRouter:
        return QStringLiteral("OpenRouter");
    case APIProvider::appleIntelligence:
        return QStringLiteral("Apple Intelligence");
    case APIProvider::lmStudio:
        return QStringLiteral("LM Studio");
    case APIProvider::ollama:
        return QStringLiteral("Ollama");
    }
    return {};
}

std::optional<APIProvider> parse(const QString& text) {
    return parseRawValue(allCases, &rawValue, text);
}

} // namespace APIProviders
