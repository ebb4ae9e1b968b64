/*
 * Tests a provider by trimming and checking the input locally, then asking the summary service for
 * the provider's models; the on-device model is asked for its availability instead. A local
 * refusal ends the call before any request is built. What passes goes into a
 * SummaryProviderConfiguration, and the service's answer comes back as a success flag with a line
 * for the screen. LM Studio discovery follows the same path with the caller's address, but hands
 * back the models themselves.
 */
#include "ProviderConnectionTester.h"

#include "ai/AppleIntelligenceService.h"
#include "ui/components/Graphemes.h"
#include "ai/HeaderValues.h"
#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "ai/ProviderTraits.h"
#include "platform/MainThread.h"

#include <QUrl>

namespace {

const QString cannotCreateRequest = QStringLiteral("Could not create the API request.");
const QString invalidKeyFormat = QStringLiteral("Invalid API key format.");

// Strict mode makes QUrl reject malformed text, which its default tolerant mode would try to
// repair. Only the syntax is judged here, not whether a server answers.
std::optional<QUrl> parsedURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}

bool takesKey(APIProvider provider) {
    return ProviderTraits::of(provider).needsKey;
}

// Works only for nouns whose plural adds an "s": 1 gives "1 model", 0 and 3 give "0 models" and "3
// models".
QString plural(qsizetype count, const QString& noun) {
    return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

// For a provider that needs a key the count is ignored, so an empty model list still counts as a
// valid key. Without a key the count is what proves the server useful: 0 gets its own line, 1
// gives "Found 1 model."
QString keyTestSuccessMessage(APIProvider provider, qsizetype count) {
    if (takesKey(provider))
        return QStringLiteral("API key looks valid.");
    if (count == 0)
        return QStringLiteral("Connected, but no models were returned by the local server.");
    return QStringLiteral("Connected successfully. Found ") + plural(count, QStringLiteral("model")) +
           QLatin1Char('.');
}

// Why a key is refused before anything is sent, if it is.
std::optional<QString> localRefusal(APIProvider provider, const QString& key) {
    // A provider that needs no key skips the presence, length and prefix checks, so an empty text
    // passes for it. The control-character check below applies to both kinds.
    if (takesKey(provider)) {
        if (key.isEmpty())
            return QStringLiteral("Enter an API key first.");
        if (Graphemes::count(key) < ProviderTraits::minimumKeyLength ||
            !key.startsWith(QLatin1String(ProviderTraits::keyPrefix)))
            return invalidKeyFormat;
    }
    // Trimming strips only the ends, so a line break pasted into the middle of a key is still
    // present at this point.
    if (HeaderValues::hasControlCharacters(key))
        return invalidKeyFormat;
    return std::nullopt;
}

} // namespace

ProviderConnectionTester::ProviderConnectionTester(OpenAIManager& manager, MeetingSummaryService& summaryService,
                                                   const OnDeviceLanguageModel& onDeviceModel,
                                                   BaseURLLookup baseURLString)
    : m_manager(manager), m_summaryService(summaryService), m_onDeviceModel(onDeviceModel),
      m_baseURLString(std::move(baseURLString)) {
    // The member is tested because the parameter has been moved from. The fallback asks the
    // manager anew at each test, so a changed address takes effect; it holds a reference, so the
    // manager must outlive this object.
    if (!m_baseURLString)
        m_baseURLString = [&manager](APIProvider provider) { return manager.baseURLString(provider); };
}

void ProviderConnectionTester::testAPIKey(APIProvider provider, const QString& key, QObject* context,
                                          Completion completion) const {
    const QString trimmedKey = key.trimmed();
    const auto& traits = ProviderTraits::of(provider);
    if (traits.runsOnDevice) {
        // The posted call captures the model and not this object, so only the model has to live
        // until it runs.
        const auto* model = &m_onDeviceModel;
        MainThread::post(context, [model, completion] {
            if (const auto message = AppleIntelligenceService::unavailableMessage(*model))
                return completion(false, *message);
            completion(true, QStringLiteral("Apple Intelligence is ready."));
        });
        return;
    }
    if (const auto refusal = localRefusal(provider, trimmedKey))
        return completion(false, *refusal);
    // Parsed after the key check, so a missing key is reported before a bad address.
    const auto baseURL = parsedURL(m_baseURLString(provider).trimmed());
    if (!baseURL)
        return completion(false, cannotCreateRequest);

    SummaryProviderConfiguration configuration;
    configuration.provider = provider;
    configuration.baseURL = baseURL;
    configuration.modelName = m_manager.modelName(provider);
    if (traits.hasCredential())
        configuration.apiKey = trimmedKey;
    if (traits.sendsSiteIdentification) {
        // Trimmed, as generation sends them; a value that would break its header stays out.
        const std::pair<QString, QString> headers[] = {
            {QStringLiteral("HTTP-Referer"), m_manager.openRouterSiteUrl().trimmed()},
            {QStringLiteral("X-Title"), m_manager.openRouterSiteName().trimmed()},
        };
        for (const auto& [name, value] : headers)
            if (!HeaderValues::hasControlCharacters(value))
                configuration.extraHeaders.insert(name, value);
    }
    // The model IDs serve only as proof of access; just their number reaches the message.
    m_summaryService.fetchAvailableModelIDs(configuration, context,
                                            [provider, completion](Result<QStringList> models) {
                                                if (!models)
                                                    return completion(false, models.error().description);
                                                completion(true, keyTestSuccessMessage(provider, models.value().size()));
                                            });
}

QString ProviderConnectionTester::lmStudioBaseString() const {
    return OpenAIManager::normalizeLocalBaseURL(m_manager.lmStudioBaseURL(), APIProvider::lmStudio).trimmed();
}

void ProviderConnectionTester::fetchLMStudioModels(
    const QString& baseString, const QString& token, QObject* context,
    std::function<void(Result<QList<SummaryModelOption>>)> completion) const {
    // The error codes tell the two local refusals apart: 1 for the address, 2 for the token.
    const auto baseURL = parsedURL(baseString);
    if (!baseURL)
        return completion(Error{QStringLiteral("ProviderConnectionTester"), 1, cannotCreateRequest});
    const QString trimmedToken = token.trimmed();
    if (HeaderValues::hasControlCharacters(trimmedToken))
        return completion(Error{QStringLiteral("ProviderConnectionTester"), 2, invalidKeyFormat});
    SummaryProviderConfiguration configuration;
    configuration.provider = APIProvider::lmStudio;
    configuration.baseURL = baseURL;
    // An empty token leaves apiKey unset, so the service can tell "no token" from a token.
    if (!trimmedToken.isEmpty())
        configuration.apiKey = trimmedToken;
    // The completion is moved only here, after both early returns that still need it.
    m_summaryService.fetchAvailableModels(configuration, context, std::move(completion));
}

QString ProviderConnectionTester::lmStudioDiscoveryMessage(qsizetype count) {
    if (count == 0)
        return QStringLiteral("Connected to LM Studio, but no downloaded chat models were returned.");
    return QStringLiteral("Connected to LM Studio. Found ") + plural(count, QStringLiteral("downloaded chat model")) +
           QLatin1Char('.');
}
