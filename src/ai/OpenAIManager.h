#pragma once

#include "APIProvider.h"
#include "KeychainFailure.h"
#include "OpenAIModel.h"
#include "ProviderSecretLoads.h"
#include "ProviderTraits.h"
#include "SummaryProviderConfiguration.h"

#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "platform/RunningApplication.h"
#include "platform/SingleShotTimer.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class Debouncer;
class OnDeviceLanguageModel;
class UserDefaults;

// The user's AI settings: the provider for notes and titles, the models, the
// local servers' addresses and the three credentials. The provider and the
// OpenAI model are stored at once; texts and credentials 0.5 s after the last
// change, texts in the user defaults and credentials in the keychain, which is
// read lazily, one provider at a time.
//
// A local server's address may carry a user name and password
// ("http://user:secret@host/v1"): the settings file gets the address without
// them, the keychain gets them beside the provider's token, and they are put
// back into the address property when the provider's secrets are first needed.
//
// The keychain is asked on its own queue, never on the main thread: a
// credential not in the keychain's cache arrives in its key property a moment
// after it was first needed, and until then the provider has no key. An edit or
// a clear made in the meantime wins over the value that arrives.
//
// Published properties and the credential bookkeeping belong to the main
// thread. apiKey(APIProvider) and hasValidAPIKey() may be called from any
// thread and never wait for the main thread: off it they answer with the key
// the main thread holds, or, for a credential it has not read yet, read the
// keychain on the calling thread and let the main thread load it too.
class OpenAIManager : public QObject, public ObservableObject {
    Q_OBJECT
public:
    using ApplicationLookup = std::function<std::optional<QString>()>;

    // Texts and credentials are stored this long after the last change.
    static constexpr std::chrono::milliseconds savingDelay{500};

    static OpenAIManager& shared();

    // `timers` run the saving delay.
    OpenAIManager(UserDefaults& defaults, const OnDeviceLanguageModel& onDeviceModel,
                  const ApplicationLookup& findLMStudio,
                  const SingleShotTimer::Factory& timers = SingleShotTimer::system(),
                  QObject* parent = nullptr);
    ~OpenAIManager() override;

    // The OpenAI key as typed. Named with a prefix because apiKey(APIProvider) takes the plain name.
    Published<QString> m_apiKey{*this};
    Published<QString> openRouterApiKey{*this};
    Published<OpenAIModel> selectedModel{*this, OpenAIModel::gpt4o};
    Published<APIProvider> selectedProvider{*this, APIProvider::openAI};
    Published<QString> openRouterModelName{*this};
    // The product has no web site, so OpenRouter is not sent a referer by default.
    Published<QString> openRouterSiteUrl{*this};
    Published<QString> openRouterSiteName{*this, QStringLiteral("BrindleQuorum")};
    Published<QString> lmStudioBaseURL{
        *this, QString::fromLatin1(ProviderTraits::of(APIProvider::lmStudio).defaultBaseURL)};
    Published<QString> lmStudioModelName{*this};
    Published<QString> lmStudioAPIToken{*this};
    Published<std::optional<QString>> lmStudioStartupIssue{*this};
    Published<QString> ollamaBaseURL{
        *this, QString::fromLatin1(ProviderTraits::of(APIProvider::ollama).defaultBaseURL)};
    Published<QString> ollamaModelName{*this};
    // Secrets the keyring refused to save or delete, at most one per account:
    // each stays until a later write of its account succeeds or the user
    // dismisses it, so a key that lives only in memory is not lost unseen.
    Published<QList<KeychainFailure>> keychainFailures{*this};

    bool didPrepareLMStudioAtLaunch = false;

    // The published key or token, address and model name of a provider, null
    // where it has none (OpenAI's model is selectedModel).
    Published<QString>* credentialProperty(APIProvider provider);
    Published<QString>* addressProperty(APIProvider provider);
    Published<QString>* modelNameProperty(APIProvider provider);

    // Providers whose credential was read from the store, or cleared, in this run.
    const std::set<APIProvider>& loadedCredentialProviders() const { return m_credentials.loaded(); }

    // Once per run, reads the provider's credential into its key property and,
    // for a local server, its address's user information into the address: at
    // once when the keychain's cache knows them, else when the keychain answers.
    void loadCredentialIfNeeded(APIProvider provider);

    // The provider's key trimmed, or nothing when it is empty or the provider has none.
    std::optional<QString> apiKey(APIProvider provider);
    QString baseURLString(APIProvider provider);
    QString modelName(APIProvider provider) const;
    // Enough to list models, check a connection or prepare a local server;
    // nothing when the provider's address is not an absolute http(s) address.
    std::optional<SummaryProviderConfiguration> defaultConfiguration(std::optional<APIProvider> provider = {});
    // What generation needs; nothing when the provider is not set up for it.
    std::optional<SummaryProviderConfiguration> summaryConfiguration(std::optional<APIProvider> provider = {});
    // Stores at once the texts and credentials still waiting out their delay after
    // an edit, so an edit made just before quitting is not lost.
    void savePendingChanges();
    // Forgets the provider's key, here and in the keychain.
    void clearCredential(APIProvider provider);
    // The keychain failures of the provider's key and of its address's user information.
    QList<KeychainFailure> keychainFailuresOf(APIProvider provider) const;
    void dismissKeychainFailure(const QString& account);

    // Whether this manager's OpenAI or OpenRouter key looks usable.
    bool hasValidAPIKey(APIProvider provider);
    static QString normalizeLocalBaseURL(const QString& text, APIProvider provider);

    // LMStudioAppFinder::find.
    static std::optional<QString> findLMStudioApp(const QList<RunningApplication>& runningApplications,
                                                  const QStringList& applicationFolders);
    static std::optional<QString> findLMStudioApp();

signals:
    // A credential read from the keychain has just been put into its key property.
    void credentialLoaded(APIProvider provider);

private:
    void subscribeCredential(Published<QString>& property, APIProvider provider);
    void subscribeText(Published<QString>& property, const QString& key);
    void credentialSettled(APIProvider provider, const QString& value);
    void applyLoadedCredential(APIProvider provider, const QString& stored);
    void subscribeAddress(Published<QString>& property, const QString& key, APIProvider provider);
    void addressSettled(APIProvider provider, const QString& key, const QString& value);
    void loadAddressUserInfoIfNeeded(APIProvider provider);
    void applyLoadedAddressUserInfo(APIProvider provider, const QString& userInfo);
    std::optional<QString> apiKeyOffMainThread(APIProvider provider);
    void saveSecret(const QString& value, const QString& account);
    void removeSecret(const QString& account);
    void secretWritten(const QString& account, const std::optional<KeychainFailure>& failure);

    // Which published fields belong to which provider, in the order of APIProviders::allCases.
    struct ProviderFields {
        Published<QString>* credential;
        Published<QString>* address;
        Published<QString>* modelName;
    };
    using PerProvider = std::array<ProviderFields, APIProviders::allCases.size()>;
    // A brace list one row short would leave the last provider without fields, silently.
    template <class... Rows> static PerProvider onePerProvider(Rows... rows) {
        static_assert(sizeof...(Rows) == APIProviders::allCases.size(), "one row for each provider");
        return {rows...};
    }
    const PerProvider m_fields =
        onePerProvider(ProviderFields{&m_apiKey, nullptr, nullptr},
                       ProviderFields{&openRouterApiKey, nullptr, &openRouterModelName},
                       ProviderFields{nullptr, nullptr, nullptr},
                       ProviderFields{&lmStudioAPIToken, &lmStudioBaseURL, &lmStudioModelName},
                       ProviderFields{nullptr, &ollamaBaseURL, &ollamaModelName});
    const ProviderFields& fields(APIProvider provider) const { return m_fields[std::size_t(provider)]; }

    UserDefaults& m_defaults;
    const SingleShotTimer::Factory m_timers;
    bool m_constructed = false;
    ProviderSecretLoads m_credentials{this};
    // The user information of the local servers' addresses.
    ProviderSecretLoads m_addresses{this};
    // The addresses as construction found them, before any user information was put back.
    QMap<APIProvider, QString> m_storedAddresses;
    // The key properties' values for other threads, per provider the main thread
    // has read or been given a value for.
    std::mutex m_publishedKeysMutex;
    QMap<APIProvider, QString> m_publishedKeys; // guarded by m_publishedKeysMutex
    std::vector<std::unique_ptr<Debouncer>> m_debouncers;
    std::vector<Subscription> cancellables;
};
