#include "ai/OpenAIManager.h"

#include "StoredCredentials.h"

#include "ai/KeychainManager.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryHome.h"

#include <QTest>

#include <atomic>
#include <thread>

Q_DECLARE_METATYPE(APIProvider)

class tst_ProviderEndpoints : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<OpenAIManager> m_manager;

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVICE(inPrivateTestSession(), "needs the private keyring of scripts/with-test-services");
    }

    void init() {
        m_defaults = settingsWithoutCredentials(m_home.filePath("defaults.json"));
        QVERIFY(m_defaults);
        m_manager = std::make_unique<OpenAIManager>(*m_defaults, OnDeviceLanguageModel::systemDefault(),
                                                    [] { return std::nullopt; });
    }
    void cleanup() {
        m_manager.reset();
        m_defaults.reset();
    }

    void normalizeLocalBaseURL_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<APIProvider>("provider");
        QTest::addColumn<QString>("expected");
        const auto lm = APIProvider::lmStudio;
        QTest::newRow("no path") << "http://127.0.0.1:1234" << lm << "http://127.0.0.1:1234/v1";
        QTest::newRow("root path") << "http://127.0.0.1:1234/" << lm << "http://127.0.0.1:1234/v1";
        QTest::newRow("v1 slash") << "http://localhost:1234/v1/" << lm << "http://localhost:1234/v1";
        QTest::newRow("double slash v1") << "http://localhost:11434//v1" << APIProvider::ollama
                                         << "http://localhost:11434/v1";
        QTest::newRow("v1 models slash") << "http://h:1/v1/models/" << lm << "http://h:1/v1/models";
        QTest::newRow("api slash stays") << "http://h:1/api/" << lm << "http://h:1/api/";
        QTest::newRow("upper-case V1 stays") << "http://h:1/V1" << lm << "http://h:1/V1";
        QTest::newRow("blanks around") << "  http://h:1/v1 \n" << lm << "http://h:1/v1";
        QTest::newRow("inner space") << " http://h:1/my v1 " << lm << "http://h:1/my v1";
        QTest::newRow("empty") << "" << lm << "/v1";
        QTest::newRow("cloud providers only trim") << " https://api.example/ " << APIProvider::openAI
                                                   << "https://api.example/";
    }
    void normalizeLocalBaseURL() {
        QFETCH(QString, text);
        QFETCH(APIProvider, provider);
        QFETCH(QString, expected);
        QCOMPARE(OpenAIManager::normalizeLocalBaseURL(text, provider), expected);
    }

    void addressesThatAreNotServersGiveNoConfiguration_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("default") << "http://127.0.0.1:1234/v1" << true;
        QTest::newRow("https without path") << "https://lm.example" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("path only") << "/v1" << false;
        QTest::newRow("scheme-less") << "localhost:1234" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1/v1" << false;
        QTest::newRow("inner space") << "http://h:1/my v1" << false;
    }
    void addressesThatAreNotServersGiveNoConfiguration() {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        m_manager->lmStudioBaseURL = address;
        m_manager->lmStudioModelName = QStringLiteral("qwen");
        QCOMPARE(m_manager->defaultConfiguration(APIProvider::lmStudio).has_value(), accepted);
        QCOMPARE(m_manager->summaryConfiguration(APIProvider::lmStudio).has_value(), accepted);
    }

    void resolutionPerProvider() {
        QCOMPARE(m_manager->baseURLString(APIProvider::openAI), QStringLiteral("https://api.openai.com/v1"));
        QCOMPARE(m_manager->baseURLString(APIProvider::openRouter), QStringLiteral("https://openrouter.ai/api/v1"));
        QCOMPARE(m_manager->baseURLString(APIProvider::appleIntelligence), QString());
        m_manager->ollamaBaseURL = QStringLiteral("http://127.0.0.1:11434");
        QCOMPARE(m_manager->baseURLString(APIProvider::ollama), QStringLiteral("http://127.0.0.1:11434/v1"));
        m_manager->selectedModel = OpenAIModel::o3Mini;
        m_manager->ollamaModelName = QStringLiteral(" llama3 ");
        QCOMPARE(m_manager->modelName(APIProvider::openAI), QStringLiteral("o3-mini"));
        QCOMPARE(m_manager->modelName(APIProvider::ollama), QStringLiteral(" llama3 "));

        const auto openAI = m_manager->defaultConfiguration(APIProvider::openAI);
        QVERIFY(openAI && !openAI->apiKey && !openAI->modelName);
        const auto ollama = m_manager->summaryConfiguration(APIProvider::ollama);
        QCOMPARE(ollama->modelName, std::optional<QString>("llama3"));
        QVERIFY(ollama->extraHeaders.isEmpty() && !ollama->apiKey);

        const auto onDevice = m_manager->summaryConfiguration(APIProvider::appleIntelligence);
        QVERIFY(onDevice && !onDevice->baseURL && !onDevice->modelName && !onDevice->apiKey);
        QVERIFY(m_manager->summaryConfiguration()); // a missing key is the client's to report
    }

    void openRouterConfigurationCarriesSiteHeaders() {
        m_manager->openRouterModelName = QStringLiteral("   ");
        QVERIFY(!m_manager->summaryConfiguration(APIProvider::openRouter));
        m_manager->openRouterModelName = QStringLiteral(" anthropic/claude ");
        const auto configuration = m_manager->summaryConfiguration(APIProvider::openRouter);
        QVERIFY(configuration);
        QCOMPARE(configuration->modelName, std::optional<QString>("anthropic/claude"));
        QCOMPARE(configuration->extraHeaders.value("HTTP-Referer", "absent"), QString());
        QCOMPARE(configuration->extraHeaders.value("X-Title"), QStringLiteral("BrindleQuorum"));
    }

    void hasValidAPIKey_data() {
        QTest::addColumn<APIProvider>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("valid");
        QTest::newRow("sk- and 17") << APIProvider::openAI << "sk-" + QString(17, 'a') << true;
        QTest::newRow("sk- and 16") << APIProvider::openAI << "sk-" + QString(16, 'a') << false;
        QTest::newRow("blanks around") << APIProvider::openRouter << "  sk-" + QString(17, 'b') + "\n" << true;
        QTest::newRow("upper-case prefix") << APIProvider::openAI << "SK-" + QString(17, 'a') << false;
        QTest::newRow("empty") << APIProvider::openAI << "" << false;
        QTest::newRow("LM Studio token") << APIProvider::lmStudio << "sk-" + QString(30, 'a') << false;
    }
    void hasValidAPIKey() {
        QFETCH(APIProvider, provider);
        QFETCH(QString, key);
        QFETCH(bool, valid);
        OpenAIManager manager(UserDefaults::standard(), OnDeviceLanguageModel::systemDefault(),
                              [] { return std::nullopt; });
        // Another manager, with no key, is the application's: the answer is the asked manager's own.
        OpenAIManager other(UserDefaults::standard(), OnDeviceLanguageModel::systemDefault(),
                            [] { return std::nullopt; });
        const SharedInstance<OpenAIManager>::Registration registered(other);
        manager.apiKey(provider); // the first load happens before the edit
        if (provider == APIProvider::openAI)
            manager.m_apiKey = key;
        else if (provider == APIProvider::openRouter)
            manager.openRouterApiKey = key;
        else
            manager.lmStudioAPIToken = key;
        QCOMPARE(manager.hasValidAPIKey(provider), valid);
    }

    void keyCanBeAskedForFromAnotherThread() {
        // OpenRouter's key has not been read yet: the worker's call triggers the first load.
        KeychainManager::save(QStringLiteral(" sk-from-worker "), QStringLiteral("OpenRouterAPIKey"));
        std::optional<QString> key;
        std::atomic<bool> done = false;
        std::thread worker([&] {
            key = m_manager->apiKey(APIProvider::openRouter);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        worker.join();
        QCOMPARE(key, std::optional<QString>("sk-from-worker"));
        // The main thread loads it too, when it comes to it.
        QTRY_COMPARE(m_manager->openRouterApiKey(), QStringLiteral(" sk-from-worker "));
    }

    void clearedCredentialIsNotReadAgain() {
        KeychainManager::save(QStringLiteral("sk-or-stored"), QStringLiteral("OpenRouterAPIKey"));
        QCOMPARE(m_manager->apiKey(APIProvider::openRouter), std::optional<QString>("sk-or-stored"));
        m_manager->clearCredential(APIProvider::openRouter);
        QVERIFY(!m_manager->apiKey(APIProvider::openRouter));
        QVERIFY(m_manager->loadedCredentialProviders().count(APIProvider::openRouter));
        KeychainManager::save(QStringLiteral("sk-or-again"), QStringLiteral("OpenRouterAPIKey"));
        QVERIFY(!m_manager->apiKey(APIProvider::openRouter));
        QVERIFY(!m_manager->apiKey(APIProvider::ollama));
    }
};

QTEST_GUILESS_MAIN(tst_ProviderEndpoints)
#include "tst_ProviderEndpoints.moc"
