/*
 * Holds the provider settings in observable properties, restores them at construction and saves
 * later edits, plain settings to UserDefaults and keys to the keychain. The constructor reads
 * first and subscribes afterwards, and m_constructed marks the point from which a credential
 * change counts as real. Keys are loaded per provider on demand, and m_credentials remembers what
 * was delivered so that a loaded key is not written back. The main thread reads the properties,
 * while other threads use a copy of the keys guarded by a mutex. The configuration methods combine
 * these values into what a request needs.
 */
#include "OpenAIManager.h"

#include "AppleIntelligenceService.h"
#include "Debouncer.h"
#include "KeychainManager.h"
#include "LMStudioAppFinder.h"
#include "ProviderEndpoint.h"

#include "platform/MainThread.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"

#include <QUrl>

#include <algorithm>

OpenAIManager& OpenAIManager::shared() {
    return SharedInstance<OpenAIManager>::get("OpenAIManager");
}

OpenAIManager::OpenAIManager(UserDefaults& defaults, const OnDeviceLanguageModel& onDeviceModel,
                             const ApplicationLookup& findLMStudio, const SingleShotTimer::Factory& timers,
                             QObject* parent)
    : QObject(parent), m_defaults(defaults), m_timers(timers) {
    // A stored choice ends the search even if its text is unknown, which gives OpenAI. Only
    // without one are LM Studio and then Apple Intelligence looked for; if neither is found, the
    // property keeps its initial value.
    if (defaults.contains(QStringLiteral("selectedProvider"))) {
        const auto stored = APIProviders::parse(defaults.string(QStringLiteral("selectedProvider")).value_or(QString()));
        selectedProvider = stored.value_or(APIProvider::openAI);
    } else if (findLMStudio()) {
        selectedProvider = APIProvider::lmStudio;
    } else if (AppleIntelligenceService::isAvailable(onDeviceModel)) {
        selectedProvider = APIProvider::appleIntelligence;
    }
    if (const auto model = OpenAIModels::parse(defaults.string(QStringLiteral("openAIModel")).value_or(QString())))
        selectedModel = *model;

    // Used twice, to restore the values here and to subscribe for saving below. A new text setting
    // needs an entry, or it is neither read nor saved.
    const std::pair<Published<QString>*, QString> texts[] = {
        {&openRouterModelName, QStringLiteral("openRouterModelName")},
        {&openRouterSiteUrl, QStringLiteral("openRouterSiteUrl")},
        {&openRouterSiteName, QStringLiteral("openRouterSiteName")},
        {&lmStudioBaseURL, QStringLiteral("lmStudioBaseURL")},
        {&lmStudioModelName, QStringLiteral("lmStudioModelName")},
        {&ollamaBaseURL, QStringLiteral("ollamaBaseURL")},
        {&ollamaModelName, QStringLiteral("ollamaModelName")},
    };
    for (const auto& [property, key] : texts) {
        if (const auto stored = defaults.string(key))
            property->set(*stored);
    }
    // Taken before the credential load below, which also deals with the user information of
    // addresses, so these are the addresses as stored or defaulted.
    for (const auto provider : APIProviders::allCases)
        if (const auto* address = addressProperty(provider))
            m_storedAddresses.insert(provider, address->value());

    // Only the selected provider's key is read at the start; another one is read when its provider
    // is selected or its key is asked for.
    loadCredentialIfNeeded(selectedProvider());

    for (const auto provider : APIProviders::allCases)
        if (auto* credential = credentialProperty(provider))
            subscribeCredential(*credential, provider);
    cancellables.push_back(selectedModel.subscribe([this](OpenAIModel model) {
        m_defaults.set(QStringLiteral("openAIModel"), OpenAIModels::rawValue(model));
    }));
    // Runs before the property holds the new provider: use the delivered value.
    cancellables.push_back(selectedProvider.subscribe([this](APIProvider provider) {
        loadCredentialIfNeeded(provider);
        m_defaults.set(QStringLiteral("selectedProvider"), APIProviders::rawValue(provider));
    }));
    for (const auto& [property, key] : texts) {
        const auto& providers = APIProviders::allCases;
        // A property that is some provider's address is saved by subscribeAddress, which needs to
        // know that provider. The others are saved by their key alone.
        const auto owner = std::find_if(providers.begin(), providers.end(), [&](APIProvider provider) {
            return addressProperty(provider) == property;
        });
        if (owner != providers.end())
            subscribeAddress(*property, key, *owner);
        else
            subscribeText(*property, key);
    }
    m_constructed = true;
}

OpenAIManager::~OpenAIManager() = default;

// Runs the waiting saves without sitting out the delay. For a key this only starts the keychain
// write, which goes on in the background.
void OpenAIManager::savePendingChanges() {
    for (const auto& debouncer : m_debouncers)
        debouncer->flush();
}

Published<QString>* OpenAIManager::credentialProperty(APIProvider provider) {
    return fields(provider).credential;
}

Published<QString>* OpenAIManager::addressProperty(APIProvider provider) {
    return fields(provider).address;
}

Published<QString>* OpenAIManager::modelNameProperty(APIProvider provider) {
    return fields(provider).modelName;
}

// `latest` is shared by the subscription and the delayed save, so a burst of edits such as "h",
// "ht", "htt" writes only the last value.
void OpenAIManager::subscribeText(Published<QString>& property, const QString& key) {
    auto latest = std::make_shared<QString>();
    // The reference stays valid as m_debouncers grows, because the container holds pointers and
    // the Debouncer itself does not move.
    auto& debouncer = *m_debouncers.emplace_back(std::make_unique<Debouncer>(
        savingDelay, this, m_timers, [this, key, latest] { m_defaults.set(key, *latest); }));
    cancellables.push_back(property.subscribe([latest, &debouncer](const QString& value) {
        *latest = value;
        debouncer.schedule();
    }));
}

void OpenAIManager::subscribeCredential(Published<QString>& property, APIProvider provider) {
    auto latest = std::make_shared<QString>();
    auto& debouncer = *m_debouncers.emplace_back(std::make_unique<Debouncer>(
        savingDelay, this, m_timers, [this, provider, latest] { credentialSettled(provider, *latest); }));
    cancellables.push_back(property.subscribe([this, provider, latest, &debouncer](const QString& value) {
        // During construction a key not yet loaded is kept out of m_publishedKeys. Its empty
        // default would tell apiKeyOffMainThread that there is no key, and the keychain would not
        // be read.
        if (m_constructed || m_credentials.isLoaded(provider)) {
            std::lock_guard lock(m_publishedKeysMutex);
            m_publishedKeys.insert(provider, value);
        }
        // The value held when construction ends is never written: it is either
        // what was just read from the store or the empty default.
        if (!m_constructed) {
            m_credentials.forgetDeliveryOf(provider, value);
            return;
        }
        // Typed or cleared while the keychain was being read: the edit wins.
        m_credentials.edited(provider);
        *latest = value;
        debouncer.schedule();
    }));
}

// Runs once the edits have paused. A value that merely came from the keychain is not written back.
// Blank text removes the entry; anything else is saved as typed, and apiKey trims it on reading.
void OpenAIManager::credentialSettled(APIProvider provider, const QString& value) {
    if (m_credentials.settlesDelivery(provider, value))
        return;
    // Dereferenced unchecked, since only providers with a credential property are subscribed. Such
    // a provider must therefore have a keychain account.
    const QString account = *KeychainManager::account(provider);
    if (value.trimmed().isEmpty())
        removeSecret(account);
    else
        saveSecret(value, account);
}

void OpenAIManager::saveSecret(const QString& value, const QString& account) {
    KeychainManager::saveInBackground(value, account, this, [this, account](std::optional<KeychainFailure> failure) {
        secretWritten(account, failure);
    });
}

void OpenAIManager::removeSecret(const QString& account) {
    KeychainManager::removeInBackground(account, this, [this, account](std::optional<KeychainFailure> failure) {
        secretWritten(account, failure);
    });
}

// Keeps at most one failure per account: the old one is dropped, and a new one is appended only if
// this write failed. A success thus clears the notice.
void OpenAIManager::secretWritten(const QString& account, const std::optional<KeychainFailure>& failure) {
    QList<KeychainFailure> failures = keychainFailures();
    failures.removeIf([&](const KeychainFailure& known) { return known.account == account; });
    if (failure)
        failures.append(*failure);
    // Setting the property notifies its observers, so an unchanged list is not set again.
    if (failures != keychainFailures())
        keychainFailures = failures;
}

QList<KeychainFailure> OpenAIManager::keychainFailuresOf(APIProvider provider) const {
    QList<KeychainFailure> failures;
    for (const auto& failure : keychainFailures()) {
        // A provider without one of these accounts gives an empty optional, which equals no
        // account name.
        if (failure.account == KeychainManager::account(provider) ||
            failure.account == KeychainManager::addressAccount(provider))
            failures.append(failure);
    }
    return failures;
}

// Takes the path of a successful write, which removes the notice. The write itself is not tried
// again.
void OpenAIManager::dismissKeychainFailure(const QString& account) {
    secretWritten(account, std::nullopt);
}

void OpenAIManager::loadCredentialIfNeeded(APIProvider provider) {
    // Comes before the early return, so that a provider without a key property still gets its
    // address's user information.
    loadAddressUserInfoIfNeeded(provider);
    auto* property = credentialProperty(provider);
    if (!property)
        return;
    m_credentials.loadOnce(provider, *KeychainManager::account(provider),
                           [this, provider](const QString& stored) { applyLoadedCredential(provider, stored); });
}

void OpenAIManager::applyLoadedCredential(APIProvider provider, const QString& stored) {
    // Must be recorded before the property is set: setting it runs the subscriber, and
    // credentialSettled later recognises the value by this record.
    m_credentials.delivered(provider, stored);
    credentialProperty(provider)->set(stored);
    emit credentialLoaded(provider);
}

// Away from the main thread the properties are not touched. On it, the result is what the property
// holds now, which can still be empty while the keychain is being read.
std::optional<QString> OpenAIManager::apiKey(APIProvider provider) {
    if (!MainThread::isCurrent())
        return apiKeyOffMainThread(provider);
    loadCredentialIfNeeded(provider);
    const auto* property = credentialProperty(provider);
    const QString key = property ? property->value().trimmed() : QString();
    return key.isEmpty() ? std::nullopt : std::optional(key);
}

std::optional<QString> OpenAIManager::apiKeyOffMainThread(APIProvider provider) {
    const auto account = KeychainManager::account(provider);
    if (!account)
        return std::nullopt;
    QString key;
    std::unique_lock lock(m_publishedKeysMutex);
    const auto published = m_publishedKeys.constFind(provider);
    // A published entry decides even when it is empty: a key the user has cleared is not looked up
    // in the keychain again.
    if (published != m_publishedKeys.constEnd()) {
        key = published->trimmed();
    } else {
        // Released before the slow read, as the main thread takes the same mutex whenever a key
        // changes.
        lock.unlock();
        // This thread may wait for the keychain; the main thread loads the
        // credential on its own, from the cache this read fills.
        key = KeychainManager::read(*account).value_or(QString()).trimmed();
        QMetaObject::invokeMethod(
            this, [this, provider] { loadCredentialIfNeeded(provider); }, Qt::QueuedConnection);
    }
    return key.isEmpty() ? std::nullopt : std::optional(key);
}

QString OpenAIManager::baseURLString(APIProvider provider) {
    const auto* address = addressProperty(provider);
    return address ? normalizeLocalBaseURL(address->value(), provider) : ProviderEndpoint::cloudBaseURL(provider);
}

// A provider with neither a name property nor OpenAI's model choice gives an empty name, which
// summaryConfiguration turns into no configuration.
QString OpenAIManager::modelName(APIProvider provider) const {
    if (const auto* name = fields(provider).modelName)
        return name->value();
    if (ProviderTraits::of(provider).modelChoice == ModelChoice::openAIModels)
        return OpenAIModels::rawValue(selectedModel());
    return {};
}

// Leaves the model name empty, which is enough to test a connection or list models. An unusable
// address gives no configuration, but a missing key does not: validateConnection reports that one
// by name.
std::optional<SummaryProviderConfiguration> OpenAIManager::defaultConfiguration(std::optional<APIProvider> provider) {
    const APIProvider p = provider.value_or(selectedProvider());
    if (ProviderTraits::of(p).runsOnDevice)
        return SummaryProviderConfiguration{p, std::nullopt, std::nullopt, std::nullopt, {}};
    // First, so that the address has its user information back when the keychain's cache has it.
    loadCredentialIfNeeded(p);
    // Strict mode refuses a malformed address, where QUrl's default mode would try to repair it.
    const QUrl url(baseURLString(p).trimmed(), QUrl::StrictMode);
    if (!ProviderEndpoint::isServerAddress(url))
        return std::nullopt;
    return SummaryProviderConfiguration{p, url, std::nullopt, apiKey(p), {}};
}

// Adds the model and extra headers to defaultConfiguration. A server provider without a model name
// gives nothing, while the on-device one passes without a model.
std::optional<SummaryProviderConfiguration> OpenAIManager::summaryConfiguration(std::optional<APIProvider> provider) {
    const APIProvider p = provider.value_or(selectedProvider());
    if (ProviderTraits::of(p).runsOnDevice)
        return defaultConfiguration(p);
    const QString model = modelName(p).trimmed();
    if (model.isEmpty())
        return std::nullopt;
    auto configuration = defaultConfiguration(p);
    if (!configuration)
        return std::nullopt;
    configuration->modelName = model;
    if (ProviderTraits::of(p).sendsSiteIdentification) {
        configuration->extraHeaders.insert(QStringLiteral("HTTP-Referer"), openRouterSiteUrl().trimmed());
        configuration->extraHeaders.insert(QStringLiteral("X-Title"), openRouterSiteName().trimmed());
    }
    return configuration;
}

void OpenAIManager::clearCredential(APIProvider provider) {
    auto* property = credentialProperty(provider);
    if (!property)
        return;
    property->set(QString());
    // Counts the cleared state as loaded, so that a later loadCredentialIfNeeded does not bring
    // the old key back.
    m_credentials.markLoaded(provider);
    // Starts the removal now instead of after the saving delay.
    removeSecret(*KeychainManager::account(provider));
}

// Judges only the form of the key, its prefix and minimum length, and asks no server. A provider
// that needs no key gives false, so false does not mean that it is unusable.
bool OpenAIManager::hasValidAPIKey(APIProvider provider) {
    if (!ProviderTraits::of(provider).needsKey)
        return false;
    const auto key = shared().apiKey(provider);
    return key && key->startsWith(QLatin1String(ProviderTraits::keyPrefix)) &&
           key->size() >= ProviderTraits::minimumKeyLength;
}

QString OpenAIManager::normalizeLocalBaseURL(const QString& text, APIProvider provider) {
    return ProviderEndpoint::normalizeLocalBaseURL(text, provider);
}

std::optional<QString> OpenAIManager::findLMStudioApp(const QList<RunningApplication>& runningApplications,
                                                      const QStringList& applicationFolders) {
    return LMStudioAppFinder::find(runningApplications, applicationFolders);
}

std::optional<QString> OpenAIManager::findLMStudioApp() {
    return LMStudioAppFinder::find();
}
