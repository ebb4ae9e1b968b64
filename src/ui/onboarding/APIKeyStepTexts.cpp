#include "APIKeyStepTexts.h"

#include "ProviderKind.h"

namespace APIKeyStepTexts {

namespace {
QString name(APIProvider provider) {
    return APIProviders::rawValue(provider);
}

// The servers' default addresses, as the provider settings start out.
QString defaultBaseURL(APIProvider provider) {
    return provider == APIProvider::lmStudio ? QStringLiteral("http://127.0.0.1:1234/v1")
                                             : QStringLiteral("http://127.0.0.1:11434/v1");
}

QString lmStudioMessage(const StatusFacts& facts) {
    if (facts.lmStudioReachable) {
        if (facts.lmStudioModels.isEmpty())
            return QStringLiteral("Connected to LM Studio, but no downloaded chat models were returned yet.");
        if (facts.lmStudioModels.size() == 1)
            return QStringLiteral("Connected to LM Studio. Found %1.").arg(facts.lmStudioModels.first().displayName);
        return QStringLiteral("Connected to LM Studio. Found %1 downloaded chat models.")
            .arg(facts.lmStudioModels.size());
    }
    if (!facts.errorMessage.isEmpty())
        return facts.errorMessage;
    if (facts.lmStudioInstalled)
        return QStringLiteral("LM Studio is installed. Start its local server when you're ready.");
    if (facts.hint)
        return QStringLiteral("LM Studio isn't installed. ") + *facts.hint;
    return QStringLiteral("Install LM Studio or switch to a cloud provider later in Settings.");
}
} // namespace

QString headerSymbol(APIProvider provider) {
    switch (provider) {
    case APIProvider::openAI:
    case APIProvider::openRouter:
        return QStringLiteral("key.horizontal.fill");
    case APIProvider::appleIntelligence:
        return QStringLiteral("apple.logo");
    case APIProvider::lmStudio:
        return QStringLiteral("desktopcomputer");
    case APIProvider::ollama:
        break;
    }
    return QStringLiteral("cpu");
}

QString title(APIProvider provider, bool lmStudioInstalled) {
    switch (provider) {
    case APIProvider::openAI:
    case APIProvider::openRouter:
        return name(provider) + QStringLiteral(" API Key");
    case APIProvider::appleIntelligence:
        return name(provider);
    case APIProvider::lmStudio:
        if (lmStudioInstalled)
            return QStringLiteral("LM Studio Detected");
        break;
    case APIProvider::ollama:
        break;
    }
    return name(provider) + QStringLiteral(" Setup");
}

QString description(APIProvider provider, bool lmStudioInstalled, const std::optional<QString>& hint) {
    QString text;
    switch (provider) {
    case APIProvider::openAI:
    case APIProvider::openRouter:
        text = QStringLiteral("Use an %1 key for cloud AI note generation. You can switch to a local provider later "
                              "in Settings.")
                   .arg(name(provider));
        break;
    case APIProvider::appleIntelligence:
        return QStringLiteral("Use Apple's built-in on-device model for AI note generation on this computer.");
    case APIProvider::lmStudio:
        if (lmStudioInstalled)
            return QStringLiteral("BrindleQuorum found LM Studio on this computer and set it as the default summary "
                                  "provider.");
        text = QStringLiteral("Use LM Studio for local AI note generation on this computer.");
        break;
    case APIProvider::ollama:
        text = QStringLiteral("Use Ollama for local AI note generation on this computer.");
        break;
    }
    if (!lmStudioInstalled && hint)
        text += QLatin1Char(' ') + *hint;
    return text;
}

std::optional<APIProvider> alternative(APIProvider provider, bool lmStudioInstalled,
                                       const std::optional<QString>& hint) {
    if (provider == APIProvider::appleIntelligence && lmStudioInstalled)
        return APIProvider::lmStudio;
    if (provider == APIProvider::lmStudio && hint)
        return APIProvider::appleIntelligence;
    return std::nullopt;
}

QString checkButtonTitle(APIProvider provider) {
    switch (provider) {
    case APIProvider::openAI:
        return QStringLiteral("Validate API Key");
    case APIProvider::openRouter:
        return QStringLiteral("Validate OpenRouter Key");
    case APIProvider::appleIntelligence:
        return QStringLiteral("Check Availability");
    case APIProvider::lmStudio:
        return QStringLiteral("Check LM Studio");
    case APIProvider::ollama:
        break;
    }
    return QStringLiteral("Check Ollama");
}

QString successToast(APIProvider provider) {
    if (ProviderKind::isCloud(provider))
        return validatedLine(provider);
    if (provider == APIProvider::appleIntelligence)
        return QStringLiteral("Apple Intelligence is ready.");
    return name(provider) + QStringLiteral(" connection looks good.");
}

QString keyFieldTitle(APIProvider provider) {
    return name(provider) + QStringLiteral(" API key");
}

QString validatedLine(APIProvider provider) {
    return name(provider) + QStringLiteral(" key validated.");
}

Status localStatus(APIProvider provider, const StatusFacts& facts) {
    const QString check = QStringLiteral("checkmark.circle.fill");
    const QString cross = QStringLiteral("xmark.circle.fill");
    if (provider == APIProvider::appleIntelligence) {
        if (facts.isValidated)
            return {check, Tone::success, AppleIntelligenceService::statusMessage(AppleIntelligenceAvailability::available)};
        if (!facts.errorMessage.isEmpty())
            return {cross, Tone::error, facts.errorMessage};
        return {QStringLiteral("apple.logo"), Tone::secondary,
                AppleIntelligenceService::statusMessage(facts.availability)};
    }
    if (provider == APIProvider::lmStudio) {
        const QString message = lmStudioMessage(facts);
        if (facts.lmStudioReachable)
            return {check, Tone::success, message};
        if (!facts.errorMessage.isEmpty())
            return {cross, Tone::error, message};
        if (facts.lmStudioInstalled)
            return {QStringLiteral("desktopcomputer"), Tone::warning, message};
        return {QStringLiteral("info.circle.fill"), Tone::secondary, message};
    }
    if (facts.isValidated)
        return {check, Tone::success, QStringLiteral("Connected to Ollama.")};
    if (!facts.errorMessage.isEmpty())
        return {cross, Tone::error, facts.errorMessage};
    return {QStringLiteral("info.circle.fill"), Tone::secondary,
            QStringLiteral("Start Ollama's OpenAI-compatible server when you're ready.")};
}

InfoCard infoCard(APIProvider provider) {
    if (provider == APIProvider::appleIntelligence)
        return {QStringLiteral("How Apple Intelligence works"),
                {{QStringLiteral("lock.fill"),
                  QStringLiteral("AI note generation stays on this computer while you use Apple Intelligence.")},
                 {QStringLiteral("checkmark.shield.fill"),
                  QStringLiteral("No API key, local server, or model ID is required.")},
                 {QStringLiteral("gearshape.fill"),
                  QStringLiteral("Apple Intelligence must be enabled and ready on this computer.")}}};
    if (!ProviderKind::isCloud(provider))
        return {QStringLiteral("How local AI setup works"),
                {{QStringLiteral("lock.fill"),
                  QStringLiteral("AI note generation stays on this computer while you use local models.")},
                 {QStringLiteral("square.stack.3d.up.fill"),
                  QStringLiteral("Load a chat model in %1 before you test the connection.").arg(name(provider))},
                 {QStringLiteral("network"),
                  QStringLiteral("BrindleQuorum expects the OpenAI-compatible server at %1.")
                      .arg(defaultBaseURL(provider))}}};
    return {QStringLiteral("Why use a cloud provider"),
            {{QStringLiteral("dollarsign.circle.fill"),
              QStringLiteral("You pay %1 directly for usage.").arg(name(provider))},
             {QStringLiteral("arrow.up.forward.app.fill"),
              QStringLiteral("Your summaries go straight to the provider you choose.")},
             {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"),
              QStringLiteral("You can switch to LM Studio or Ollama later in Settings.")}}};
}

std::optional<Link> link(APIProvider provider) {
    switch (provider) {
    case APIProvider::lmStudio:
        return Link{QStringLiteral("LM Studio local server quickstart"),
                    QUrl(QStringLiteral("https://lmstudio.ai/docs/developer/api/quickstart"))};
    case APIProvider::openAI:
        return Link{QStringLiteral("Don't have a key? Get one from OpenAI"),
                    QUrl(QStringLiteral("https://platform.openai.com/api-keys"))};
    case APIProvider::openRouter:
        return Link{QStringLiteral("Don't have a key? Get one from OpenRouter"),
                    QUrl(QStringLiteral("https://openrouter.ai/settings/keys"))};
    case APIProvider::appleIntelligence:
    case APIProvider::ollama:
        break;
    }
    return std::nullopt;
}

} // namespace APIKeyStepTexts
