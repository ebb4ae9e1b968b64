#include "ai/OpenAIManager.h"

#include "FakeOnDeviceLanguageModel.h"

#include "StoredCredentials.h"

#include "ai/KeychainManager.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

Q_DECLARE_METATYPE(APIProvider)

// Settings persistence against a real defaults file and the test keyring. What
// the keyring really holds is read with the raw Keychain calls. The saving
// delay runs on the test's clock.
class tst_OpenAIManager : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;
    FakeOnDeviceLanguageModel m_model;
    std::unique_ptr<UserDefaults> m_defaults;
    ManualClock m_clock;

    std::unique_ptr<OpenAIManager> makeManager(std::optional<QString> lmStudio = std::nullopt,
                                               int* lookups = nullptr) {
        return std::make_unique<OpenAIManager>(
            *m_defaults, m_model,
            [lmStudio, lookups] {
                if (lookups)
                    ++*lookups;
                return lmStudio;
            },
            m_clock.timers());
    }
    // Every edit made so far is stored: in the settings at once, in the keychain once its queue has run.
    void afterTheSavingDelay() {
        m_clock.advance(OpenAIManager::savingDelay);
        waitForKeychainQueue();
    }
    static std::optional<QByteArray> stored(const QString& account) {
        const auto result = Keychain::read(QStringLiteral("BrindleQuorum"), account);
        return result ? result.value() : std::optional<QByteArray>("<read failed>");
    }
    static void storeKey(const QString& account, const QString& value) { QVERIFY(KeychainManager::save(value, account)); }
    static Published<QString>& address(OpenAIManager& manager, APIProvider provider) {
        return provider == APIProvider::lmStudio ? manager.lmStudioBaseURL : manager.ollamaBaseURL;
    }
    QByteArray settingsFile() const {
        m_defaults->flush();
        QFile file(m_home.filePath("defaults.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVICE(inPrivateTestSession(), "needs the private keyring of scripts/with-test-services");
    }

    void init() {
        m_defaults.reset(); // writes the previous test's settings before their file goes
        m_defaults = settingsWithoutCredentials(m_home.filePath("defaults.json"));
        QVERIFY(m_defaults);
        m_model.currentAvailability = OnDeviceLanguageModel::Availability::unsupportedSystem;
    }

    void firstStartChoosesAndStoresTheProvider_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<QString>>("lmStudio");
        QTest::addColumn<OnDeviceLanguageModel::Availability>("onDevice");
        QTest::addColumn<APIProvider>("expected");
        QTest::addColumn<int>("lookups");
        using A = OnDeviceLanguageModel::Availability;
        const std::optional<QString> none;
        const std::optional<QString> installed("/opt/LM-Studio");
        QTest::newRow("LM Studio installed") << none << installed << A::available << APIProvider::lmStudio << 1;
        QTest::newRow("on-device model") << none << none << A::available << APIProvider::appleIntelligence << 1;
        QTest::newRow("nothing") << none << none << A::unsupportedSystem << APIProvider::openAI << 1;
        QTest::newRow("stored provider") << std::optional<QString>("Ollama") << installed << A::available
                                         << APIProvider::ollama << 0;
        QTest::newRow("wrong letter case") << std::optional<QString>("lm studio") << installed << A::available
                                           << APIProvider::openAI << 0;
    }
    void firstStartChoosesAndStoresTheProvider() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<QString>, lmStudio);
        QFETCH(OnDeviceLanguageModel::Availability, onDevice);
        QFETCH(APIProvider, expected);
        QFETCH(int, lookups);
        if (stored)
            m_defaults->set("selectedProvider", *stored);
        m_model.currentAvailability = onDevice;
        int calls = 0;
        const auto manager = makeManager(lmStudio, &calls);
        QCOMPARE(manager->selectedProvider(), expected);
        QCOMPARE(m_defaults->string("selectedProvider"), std::optional(APIProviders::rawValue(expected)));
        QCOMPARE(m_defaults->string("openAIModel"), std::optional<QString>("gpt-4o"));
        QCOMPARE(calls, lookups);
    }

    // Each provider's key, address and model name are the published fields of
    // its name, and exist exactly where its traits say it has them.
    void eachProviderHasThePublishedFieldsItsTraitsName_data() {
        QTest::addColumn<APIProvider>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("model");
        QTest::newRow("OpenAI") << APIProvider::openAI << "m_apiKey" << "" << "";
        QTest::newRow("OpenRouter") << APIProvider::openRouter << "openRouterApiKey" << "" << "openRouterModelName";
        QTest::newRow("on-device") << APIProvider::appleIntelligence << "" << "" << "";
        QTest::newRow("LM Studio") << APIProvider::lmStudio << "lmStudioAPIToken" << "lmStudioBaseURL"
                                   << "lmStudioModelName";
        QTest::newRow("Ollama") << APIProvider::ollama << "" << "ollamaBaseURL" << "ollamaModelName";
    }
    void eachProviderHasThePublishedFieldsItsTraitsName() {
        QFETCH(APIProvider, provider);
        QFETCH(QString, key);
        QFETCH(QString, address);
        QFETCH(QString, model);
        auto manager = makeManager();
        const std::map<QString, Published<QString>*> named = {
            {"m_apiKey", &manager->m_apiKey},
            {"openRouterApiKey", &manager->openRouterApiKey},
            {"lmStudioAPIToken", &manager->lmStudioAPIToken},
            {"lmStudioBaseURL", &manager->lmStudioBaseURL},
            {"ollamaBaseURL", &manager->ollamaBaseURL},
            {"openRouterModelName", &manager->openRouterModelName},
            {"lmStudioModelName", &manager->lmStudioModelName},
            {"ollamaModelName", &manager->ollamaModelName},
        };
        const auto field = [&](const QString& name) { return name.isEmpty() ? nullptr : named.at(name); };
        QCOMPARE(manager->credentialProperty(provider), field(key));
        QCOMPARE(manager->addressProperty(provider), field(address));
        QCOMPARE(manager->modelNameProperty(provider), field(model));

        const ProviderTraits& traits = ProviderTraits::of(provider);
        QCOMPARE(traits.hasCredential(), !key.isEmpty());
        QCOMPARE(traits.isLocalServer(), !address.isEmpty());
        const bool namedModel = traits.modelChoice == ModelChoice::typed ||
                                traits.modelChoice == ModelChoice::listedByServer;
        QCOMPARE(namedModel, !model.isEmpty());
        if (!address.isEmpty())
            QCOMPARE(manager->addressProperty(provider)->value(), QString::fromLatin1(traits.defaultBaseURL));
    }

    void storedSettingsAreReadAndDefaultsPersistedLater() {
        m_defaults->set("openAIModel", "o1-mini");
        m_defaults->set("lmStudioBaseURL", "http://127.0.0.1:1234");
        m_defaults->set("openRouterSiteName", "  Mine ");
        const auto manager = makeManager();
        QCOMPARE(manager->selectedModel(), OpenAIModel::o1Mini);
        QCOMPARE(manager->lmStudioBaseURL(), QStringLiteral("http://127.0.0.1:1234"));
        QCOMPARE(manager->openRouterSiteName(), QStringLiteral("  Mine "));
        QVERIFY(!m_defaults->contains("ollamaBaseURL"));
        afterTheSavingDelay();
        QCOMPARE(m_defaults->string("ollamaBaseURL"), std::optional<QString>("http://127.0.0.1:11434/v1"));
        QCOMPARE(m_defaults->string("openRouterSiteUrl"), std::optional<QString>(""));
        QCOMPARE(m_defaults->string("lmStudioBaseURL"), std::optional<QString>("http://127.0.0.1:1234"));

        manager->selectedModel = OpenAIModel::o1;
        QCOMPARE(m_defaults->string("openAIModel"), std::optional<QString>("o1"));
        manager->ollamaModelName = QStringLiteral("a");
        manager->ollamaModelName = QStringLiteral("ab");
        m_clock.advance(OpenAIManager::savingDelay - std::chrono::milliseconds(1));
        QCOMPARE(m_defaults->string("ollamaModelName"), std::optional<QString>(""));
        m_clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(m_defaults->string("ollamaModelName"), std::optional<QString>("ab"));
    }

    void typedKeyIsSavedOnceTypingStops() {
        const auto manager = makeManager();
        manager->m_apiKey = QStringLiteral("s");
        manager->m_apiKey = QStringLiteral("sk");
        manager->m_apiKey = QStringLiteral(" sk-typed ");
        m_clock.advance(OpenAIManager::savingDelay - std::chrono::milliseconds(1));
        waitForKeychainQueue();
        QCOMPARE(stored("OpenAIAPIKey"), std::optional<QByteArray>());
        afterTheSavingDelay();
        QCOMPARE(stored("OpenAIAPIKey"), std::optional<QByteArray>(" sk-typed "));
        manager->m_apiKey = QStringLiteral(" \n ");
        afterTheSavingDelay();
        QCOMPARE(stored("OpenAIAPIKey"), std::optional<QByteArray>());
    }

    void selectingAProviderLoadsItsKeyWithoutWritingIt() {
        storeKey("OpenAIAPIKey", "sk-openai-stored");
        storeKey("OpenRouterAPIKey", "sk-or-stored");
        {
            const auto manager = makeManager();
            QCOMPARE(manager->m_apiKey(), QStringLiteral("sk-openai-stored"));
            QCOMPARE(manager->openRouterApiKey(), QString()); // read lazily
            manager->selectedProvider = APIProvider::openRouter;
            QCOMPARE(manager->openRouterApiKey(), QStringLiteral("sk-or-stored"));
            QVERIFY(Keychain::add("BrindleQuorum", "OpenRouterAPIKey", "changed-elsewhere"));
            afterTheSavingDelay();
            QCOMPARE(stored("OpenRouterAPIKey"), std::optional<QByteArray>("changed-elsewhere"));
        }
        // A restart with OpenAI selected leaves the other provider's item alone.
        m_defaults->set("selectedProvider", "OpenAI");
        const auto manager = makeManager();
        afterTheSavingDelay();
        QCOMPARE(stored("OpenRouterAPIKey"), std::optional<QByteArray>("changed-elsewhere"));
        QCOMPARE(stored("OpenAIAPIKey"), std::optional<QByteArray>("sk-openai-stored"));
    }

    void editBackToTheLoadedKeyIsWritten() {
        storeKey("LMStudioAPIToken", "A");
        const auto manager = makeManager();
        // Loaded on selection and changed before the loaded value has come back.
        manager->selectedProvider = APIProvider::lmStudio;
        QCOMPARE(manager->lmStudioAPIToken(), QStringLiteral("A"));
        manager->lmStudioAPIToken = QStringLiteral("B");
        afterTheSavingDelay();
        QCOMPARE(stored("LMStudioAPIToken"), std::optional<QByteArray>("B"));
        manager->lmStudioAPIToken = QStringLiteral("A");
        afterTheSavingDelay();
        QCOMPARE(stored("LMStudioAPIToken"), std::optional<QByteArray>("A"));
    }

    void passwordInAnAddressIsKeptInTheKeychain_data() {
        QTest::addColumn<APIProvider>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("account");
        QTest::newRow("LM Studio") << APIProvider::lmStudio << "lmStudioBaseURL"
                                   << "LMStudioBaseURLUserInfo";
        QTest::newRow("Ollama") << APIProvider::ollama << "ollamaBaseURL"
                                << "OllamaBaseURLUserInfo";
    }
    void passwordInAnAddressIsKeptInTheKeychain() {
        QFETCH(APIProvider, provider);
        QFETCH(QString, key);
        QFETCH(QString, account);
        const QString typed = "http://me:pass-word-1@lm.example:1234/v1";
        const QString stripped = "http://lm.example:1234/v1";
        {
            const auto manager = makeManager();
            address(*manager, provider) = typed;
            afterTheSavingDelay();
            QCOMPARE(m_defaults->string(key), std::optional(stripped));
            QCOMPARE(stored(account), std::optional<QByteArray>("me:pass-word-1"));
            QVERIFY(!settingsFile().contains("pass-word-1"));
        }
        // The next start puts it back when the provider is used.
        m_defaults->set("selectedProvider", APIProviders::rawValue(provider));
        const auto manager = makeManager();
        QTRY_COMPARE(address(*manager, provider)(), typed);
        QCOMPARE(manager->defaultConfiguration(provider)->baseURL->userInfo(),
                 QStringLiteral("me:pass-word-1"));
        afterTheSavingDelay();
        QCOMPARE(m_defaults->string(key), std::optional(stripped));
        QVERIFY(!settingsFile().contains("pass-word-1"));
        // Typed away again, it leaves the keychain too.
        address(*manager, provider) = stripped;
        afterTheSavingDelay();
        QCOMPARE(stored(account), std::optional<QByteArray>());
    }

    void addressNotUsedYetKeepsItsPassword() {
        storeKey("OllamaBaseURLUserInfo", "me:kept-pass-1");
        m_defaults->set("ollamaBaseURL", "http://ollama.example:11434/v1");
        m_defaults->set("selectedProvider", "OpenAI");
        const auto manager = makeManager();
        QCOMPARE(manager->ollamaBaseURL(), QStringLiteral("http://ollama.example:11434/v1"));
        afterTheSavingDelay(); // the address read at the start has been written back
        QCOMPARE(stored("OllamaBaseURLUserInfo"), std::optional<QByteArray>("me:kept-pass-1"));
        QCOMPARE(manager->defaultConfiguration(APIProvider::ollama)->baseURL->toString(),
                 QStringLiteral("http://me:kept-pass-1@ollama.example:11434/v1"));
    }

    void passwordFromAnOlderSettingsFileMovesToTheKeychain() {
        m_defaults->set("lmStudioBaseURL", "http://me:old-pass-1@127.0.0.1:1234/v1");
        const auto manager = makeManager();
        QCOMPARE(manager->lmStudioBaseURL(), QStringLiteral("http://me:old-pass-1@127.0.0.1:1234/v1"));
        afterTheSavingDelay();
        QCOMPARE(m_defaults->string("lmStudioBaseURL"), std::optional<QString>("http://127.0.0.1:1234/v1"));
        QCOMPARE(stored("LMStudioBaseURLUserInfo"), std::optional<QByteArray>("me:old-pass-1"));
        QVERIFY(!settingsFile().contains("old-pass-1"));
    }

    void lmStudioIsFoundRunningOrInstalled_data() {
        QTest::addColumn<QList<RunningApplication>>("running");
        QTest::addColumn<QStringList>("installed"); // files, or folders ending in "/", under "system" and "user"
        QTest::addColumn<QString>("expected");
        using R = RunningApplication;
        const R editor{10, "/usr/bin/editor", "editor"};
        QTest::newRow("running from its AppImage")
            << QList<R>{editor, {20, "/tmp/.mount_LM-StuAb12Cd/lm-studio", "lm-studio"}} << QStringList{}
            << "/tmp/.mount_LM-StuAb12Cd/lm-studio";
        QTest::newRow("AppImage runtime running")
            << QList<R>{{5, "/home/me/Downloads/LM-Studio-0.3.5-x64.AppImage", "LM-Studio-0.3.5"}, editor}
            << QStringList{"user/LM-Studio-0.3.5-x64.AppImage"} << "/home/me/Downloads/LM-Studio-0.3.5-x64.AppImage";
        QTest::newRow("running from an install") << QList<R>{{30, "/opt/LM-Studio/lm-studio", "lm-studio"}}
                                                 << QStringList{} << "/opt/LM-Studio/lm-studio";
        QTest::newRow("running by process name only, installed")
            << QList<R>{{30, "", "lm-studio"}} << QStringList{"system/LM-Studio/"} << "system/LM-Studio";
        QTest::newRow("AppImage in the user's folder")
            << QList<R>{editor} << QStringList{"user/notes.txt", "user/LM-Studio-0.3.14-5-x64.AppImage"}
            << "user/LM-Studio-0.3.14-5-x64.AppImage";
        QTest::newRow("older AppImage name") << QList<R>{} << QStringList{"user/LM_Studio-0.2.31.AppImage"}
                                             << "user/LM_Studio-0.2.31.AppImage";
        QTest::newRow("install folder") << QList<R>{} << QStringList{"system/other/", "system/lm-studio/"}
                                        << "system/lm-studio";
        QTest::newRow("look-alikes") << QList<R>{{40, "/usr/bin/lm-studio-helper", "lm-studio-helpe"}}
                                     << QStringList{"user/LM Studio.app/", "user/lm-studio.desktop",
                                                    "system/LM-Studio-0.3.5", "system/film-studio.AppImage"}
                                     << QString();
        QTest::newRow("nowhere") << QList<R>{editor} << QStringList{} << QString();
    }
    void lmStudioIsFoundRunningOrInstalled() {
        QFETCH(QList<RunningApplication>, running);
        QFETCH(QStringList, installed);
        QFETCH(QString, expected);
        QTemporaryDir folders;
        QVERIFY(folders.isValid());
        QDir root(folders.path());
        QVERIFY(root.mkpath("system") && root.mkpath("user"));
        for (const auto& entry : installed) {
            if (entry.endsWith('/')) {
                QVERIFY(root.mkpath(entry));
            } else {
                QFile file(root.filePath(entry));
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        const auto found = OpenAIManager::findLMStudioApp(running, {root.filePath("user"), root.filePath("system")});
        QCOMPARE(found.value_or(QString()), expected.startsWith('/') || expected.isEmpty() ? expected
                                                                                           : root.filePath(expected));
    }
};

QTEST_GUILESS_MAIN(tst_OpenAIManager)
#include "tst_OpenAIManager.moc"
