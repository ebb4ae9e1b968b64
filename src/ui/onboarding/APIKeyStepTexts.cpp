/*
 * Supplies the wording, symbols and links of the AI provider step without holding any state. Fixed
 * texts come from a table with one row per provider, reached through of; the functions after it
 * pick or combine those texts according to what the caller knows. localStatus turns a set of facts
 * into one symbol, tone and message by testing them in a fixed order of precedence, and infoCard
 * chooses by the kind of provider.
 */
#include "APIKeyStepTexts.h"

#include "ProviderKind.h"

#include "ai/ProviderTraits.h"

namespace APIKeyStepTexts {

namespace {
// Sentences built with this show the provider's raw value, not a title from the table, so changing
// a raw value also changes what the user reads.
QString name(APIProvider provider) {
    return APIProviders::rawValue(provider);
}

// In the order of APIProviders::allCases.
const ProviderTexts texts[] = {
    {
        .headerSymbol = QStringLiteral("key.horizontal.fill"),
        .title = QStringLiteral("OpenAI API Key"),
        .detectedTitle = {},
        .description =
            QStringLiteral("Use an OpenAI key for cloud AI note generation. You can switch to a local "
                           "provider later in Settings."),
        .detectedDescription = {},
        .checkButtonTitle = QStringLiteral("Validate API Key"),
        .successToast = QStringLiteral("OpenAI key validated."),
        .link = Link{QStringLiteral("Don't have a key? Get one from OpenAI"),
                     QUrl(QStringLiteral("https://platform.openai.com/api-keys"))},
    },
    {
        .headerSymbol = QStringLiteral("key.horizontal.fill"),
        .title = QStringLiteral("OpenRouter API Key"),
        .detectedTitle = {},
        .description =
            QStringLiteral("Use an OpenRouter key for cloud AI note generation. You can switch to a local "
                           "provider later in Settings."),
        .detectedDescription = {},
        .checkButtonTitle = QStringLiteral("Validate OpenRouter Key"),
        .successToast = QStringLiteral("OpenRouter key validated."),
        .link = Link{QStringLiteral("Don't have a key? Get one from OpenRouter"),
                     QUrl(QStringLiteral("https://openrouter.ai/settings/keys"))},
    },
    {
        .headerSymbol = QStringLiteral("apple.logo"),
        .title = QStringLiteral("Apple Intelligence"),
        .detectedTitle = {},
        .description =
            QStringLiteral("Use Apple's built-in on-device model for AI note generation on this computer."),
        .detectedDescription = {},
        .checkButtonTitle = QStringLiteral("Check Availability"),
        .successToast = QStringLiteral("Apple Intelligence is ready."),
        .link = std::nullopt,
    },
    {
        .headerSymbol = QStringLiteral("desktopcomputer"),
        .title = QStringLiteral("LM Studio Setup"),
        .detectedTitle = QStringLiteral("LM Studio Detected"),
        .description = QStringLiteral("Use LM Studio for local AI note generation on this computer."),
        .detectedDescription =
            QStringLiteral("BrindleQuorum found LM Studio on this computer and set it as the "
                           "default summary provider."),
        .checkButtonTitle = QStringLiteral("Check LM Studio"),
        .successToast = QStringLiteral("LM Studio connection looks good."),
        .link = Link{QStringLiteral("LM Studio local server quickstart"),
                     QUrl(QStringLiteral("https://lmstudio.ai/docs/developer/api/quickstart"))},
    },
    {
        .headerSymbol = QStringLiteral("cpu"),
        .title = QStringLiteral("Ollama Setup"),
        .detectedTitle = {},
        .description = QStringLiteral("Use Ollama for local AI note generation on this computer."),
        .detectedDescription = {},
        .checkButtonTitle = QStringLiteral("Check Ollama"),
        .successToast = QStringLiteral("Ollama connection looks good."),
        .link = std::nullopt,
    },
};

// Adding a provider without a row here stops the build. Only the number of rows is compared, so
// their order still has to be kept by hand.
static_assert(std::size(texts) == APIProviders::allCases.size());

// The first fact that applies decides: a reachable server, then an error, then an installed app,
// then the hint. An old error is therefore not shown once the server answers.
QString lmStudioMessage(const StatusFacts& facts) {
    if (facts.lmStudioReachable) {
        // A reachable server with no models still counts as connected; the text only tells the
        // user why there is nothing to choose.
        if (facts.lmStudioModels.isEmpty())
            return QStringLiteral("Connected to LM Studio, but no downloaded chat models were returned yet.");
        // One model is named, several are only counted: with three the text reads "Found 3
        // downloaded chat models."
        if (facts.lmStudioModels.size() == 1)
            return QStringLiteral("Connected to LM Studio. Found %1.").arg(facts.lmStudioModels.first().displayName);
        return QStringLiteral("Connected to LM Studio. Found %1 downloaded chat models.")
            .arg(facts.lmStudioModels.size());
    }
    if (!facts.errorMessage.isEmpty())
        return facts.errorMessage;
    if (facts.lmStudioInstalled)
        return QStringLiteral("LM Studio is installed. Start its local server when you're ready.");
    // The hint is joined on as a sentence of its own, so it has to read well after "LM Studio
    // isn't installed."
    if (facts.hint)
        return QStringLiteral("LM Studio isn't installed. ") + *facts.hint;
    return QStringLiteral("Install LM Studio or switch to a cloud provider later in Settings.");
}
} // namespace

// The provider's numeric value is the row index, so the enum's order must match the table's as
// well. The row has static storage, so the returned reference stays usable.
const ProviderTexts& of(APIProvider provider) {
    return texts[std::size_t(provider)];
}

QString headerSymbol(APIProvider provider) {
    return of(provider).headerSymbol;
}

QString title(APIProvider provider, bool lmStudioInstalled) {
    // This local is a single row and hides the table of the same name. Only LM Studio's row has a
    // detected title, so Ollama keeps "Ollama Setup" even when LM Studio is installed.
    const auto& texts = of(provider);
    return lmStudioInstalled && !texts.detectedTitle.isEmpty() ? texts.detectedTitle : texts.title;
}

// Four outcomes are possible. LM Studio found installed gives its detected text. The on-device
// model gives its plain description, and so does any other provider while LM Studio is installed
// or there is no hint. What remains, such as Ollama with a hint and no LM Studio, gets the
// description, a space and the hint.
QString description(APIProvider provider, bool lmStudioInstalled, const std::optional<QString>& hint) {
    const auto& texts = of(provider);
    if (lmStudioInstalled && !texts.detectedDescription.isEmpty())
        return texts.detectedDescription;
    // The on-device model's own description goes without its setup hint.
    if (ProviderTraits::of(provider).runsOnDevice || lmStudioInstalled || !hint)
        return texts.description;
    return texts.description + QLatin1Char(' ') + *hint;
}

// The two offers point at each other but depend on different facts: the on-device model offers LM
// Studio only when that is installed, and LM Studio offers the on-device model only when there is
// a hint. The other providers offer nothing.
std::optional<APIProvider> alternative(APIProvider provider, bool lmStudioInstalled,
                                       const std::optional<QString>& hint) {
    if (provider == APIProvider::appleIntelligence && lmStudioInstalled)
        return APIProvider::lmStudio;
    if (provider == APIProvider::lmStudio && hint)
        return APIProvider::appleIntelligence;
    return std::nullopt;
}

QString checkButtonTitle(APIProvider provider) {
    return of(provider).checkButtonTitle;
}

QString successToast(APIProvider provider) {
    return of(provider).successToast;
}

QString keyFieldTitle(APIProvider provider) {
    return name(provider) + QStringLiteral(" API key");
}

QString validatedLine(APIProvider provider) {
    return name(provider) + QStringLiteral(" key validated.");
}

// Meant for providers that are not cloud services; a cloud provider would fall through to the
// local server wording at the end. A success is tested before an error in each branch, and the
// neutral text comes last.
Status localStatus(APIProvider provider, const StatusFacts& facts) {
    const QString check = QStringLiteral("checkmark.circle.fill");
    const QString cross = QStringLiteral("xmark.circle.fill");
    if (ProviderTraits::of(provider).runsOnDevice) {
        if (facts.isValidated)
            return {check, Tone::success, AppleIntelligenceService::statusMessage(AppleIntelligenceAvailability::available)};
        if (!facts.errorMessage.isEmpty())
            return {cross, Tone::error, facts.errorMessage};
        // Nothing has been checked yet, so the row reports the model's current availability in a
        // neutral tone.
        return {QStringLiteral("apple.logo"), Tone::secondary,
                AppleIntelligenceService::statusMessage(facts.availability)};
    }
    // LM Studio is judged by whether its server is reachable; isValidated is not read in this
    // branch.
    if (provider == APIProvider::lmStudio) {
        // lmStudioMessage tests reachable, error and installed in the same order as the lines
        // below. Change both together, or a success symbol could stand beside an error text.
        const QString message = lmStudioMessage(facts);
        if (facts.lmStudioReachable)
            return {check, Tone::success, message};
        if (!facts.errorMessage.isEmpty())
            return {cross, Tone::error, message};
        if (facts.lmStudioInstalled)
            return {QStringLiteral("desktopcomputer"), Tone::warning, message};
        return {QStringLiteral("info.circle.fill"), Tone::secondary, message};
    }
    // Any other local server: named by its own row of the providers' table.
    if (facts.isValidated)
        return {check, Tone::success, QStringLiteral("Connected to %1.").arg(name(provider))};
    if (!facts.errorMessage.isEmpty())
        return {cross, Tone::error, facts.errorMessage};
    return {QStringLiteral("info.circle.fill"), Tone::secondary,
            QStringLiteral("Start %1's OpenAI-compatible server when you're ready.").arg(name(provider))};
}

// Chooses one of three cards. The on-device model is singled out first, so the cloud test after it
// only has to tell local servers from cloud services.
InfoCard infoCard(APIProvider provider) {
    if (ProviderTraits::of(provider).runsOnDevice)
        return {QStringLiteral("How Apple Intelligence works"),
                {{QStringLiteral("lock.fill"),
                  QStringLiteral("AI note generation stays on this computer while you use Apple Intelligence.")},
                 {QStringLiteral("checkmark.shield.fill"),
                  QStringLiteral("No API key, local server, or model ID is required.")},
                 {QStringLiteral("gearshape.fill"),
                  QStringLiteral("Apple Intelligence must be enabled and ready on this computer.")}}};
    // The address in the last row is the provider's default from its traits, not one the user may
    // have set.
    if (!ProviderKind::isCloud(provider))
        return {
            QStringLiteral("How local AI setup works"),
            {{QStringLiteral("lock.fill"),
              QStringLiteral("AI note generation stays on this computer while you use local models.")},
             {QStringLiteral("square.stack.3d.up.fill"),
              QStringLiteral("Load a chat model in %1 before you test the connection.").arg(name(provider))},
             {QStringLiteral("network"),
              QStringLiteral("BrindleQuorum expects the OpenAI-compatible server at %1.")
                  .arg(QString::fromLatin1(ProviderTraits::of(provider).defaultBaseURL))}}};
    return {QStringLiteral("Why use a cloud provider"),
            {{QStringLiteral("dollarsign.circle.fill"),
              QStringLiteral("You pay %1 directly for usage.").arg(name(provider))},
             {QStringLiteral("arrow.up.forward.app.fill"),
              QStringLiteral("Your summaries go straight to the provider you choose.")},
             {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"),
              QStringLiteral("You can switch to LM Studio or Ollama later in Settings.")}}};
}

std::optional<Link> link(APIProvider provider) {
    return of(provider).link;
}

} // namespace APIKeyStepTexts
