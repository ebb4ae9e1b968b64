#include "ai/OpenAIManager.h"

#include "FakeOnDeviceLanguageModel.h"
#include "StoredCredentials.h"

#include "platform/Keychain.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryHome.h"

#include <QTest>

// How a credential that the keychain's cache does not know yet reaches its key
// property: asked for on the keychain's queue, it arrives a moment later, and an
// edit or a clear made before it arrives wins. Each test uses another provider,
// so that provider's account is not cached in this process yet.
class tst_CredentialLoading : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;
    FakeOnDeviceLanguageModel m_model;
    std::unique_ptr<UserDefaults> m_defaults;
    const QString service = QStringLiteral("BrindleQuorum");

    std::unique_ptr<OpenAIManager> makeManager() {
        return std::make_unique<OpenAIManager>(*m_defaults, m_model, [] { return std::nullopt; });
    }
    std::optional<QByteArray> stored(const QString& account) const {
        const auto result = Keychain::read(service, account);
        return result ? result.value() : std::optional<QByteArray>("<read failed>");
    }

private slots:
    void initTestCase() {
        if (!inPrivateTestSession())
            QSKIP("needs the private keyring of scripts/with-test-services");
        m_model.currentAvailability = OnDeviceLanguageModel::Availability::unsupportedSystem;
        m_defaults =
            std::make_unique<UserDefaults>(SettingsFileWriter::shared(), m_home.filePath("defaults.json"));
    }

    void storedKeyArrivesAfterTheStartAndIsNotWrittenBack() {
        // Stored behind the manager's back.
        QVERIFY(Keychain::add(service, "OpenAIAPIKey", " sk-stored-0123456789 "));
        const auto manager = makeManager();
        QVERIFY(!manager->apiKey(APIProvider::openAI));
        QCOMPARE(manager->m_apiKey(), QString());
        QTRY_COMPARE(manager->m_apiKey(), QStringLiteral(" sk-stored-0123456789 "));
        QCOMPARE(manager->apiKey(APIProvider::openAI), std::optional<QString>("sk-stored-0123456789"));
        QVERIFY(Keychain::add(service, "OpenAIAPIKey", "changed-elsewhere"));
        waitForSavedSettings(*manager, *m_defaults);
        QCOMPARE(stored("OpenAIAPIKey"), std::optional<QByteArray>("changed-elsewhere"));
    }

    void keyTypedBeforeTheAnswerWins() {
        QVERIFY(Keychain::add(service, "OpenRouterAPIKey", "sk-or-stored-0123456789"));
        const auto manager = makeManager();
        manager->selectedProvider = APIProvider::openRouter;
        manager->openRouterApiKey = QStringLiteral("sk-or-typed-0123456789");
        waitForSavedSettings(*manager, *m_defaults);
        QCOMPARE(manager->openRouterApiKey(), QStringLiteral("sk-or-typed-0123456789"));
        QTRY_COMPARE(stored("OpenRouterAPIKey"), std::optional<QByteArray>("sk-or-typed-0123456789"));
    }

    void clearBeforeTheAnswerWins() {
        QVERIFY(Keychain::add(service, "LMStudioAPIToken", "lm-token-stored"));
        const auto manager = makeManager();
        manager->selectedProvider = APIProvider::lmStudio;
        manager->clearCredential(APIProvider::lmStudio);
        waitForSavedSettings(*manager, *m_defaults);
        QCOMPARE(manager->lmStudioAPIToken(), QString());
        QVERIFY(!manager->apiKey(APIProvider::lmStudio));
        QTRY_COMPARE(stored("LMStudioAPIToken"), std::optional<QByteArray>());
    }

    void addressPasswordArrivesAfterItIsFirstNeeded() {
        QVERIFY(Keychain::add(service, "OllamaBaseURLUserInfo", "me:arriving-pass"));
        m_defaults->set("ollamaBaseURL", "http://ollama.example/v1");
        const auto manager = makeManager();
        const auto first = manager->defaultConfiguration(APIProvider::ollama);
        QVERIFY(first && first->baseURL->userInfo().isEmpty());
        QTRY_COMPARE(manager->ollamaBaseURL(), QStringLiteral("http://me:arriving-pass@ollama.example/v1"));
        waitForSavedSettings(*manager, *m_defaults);
        QCOMPARE(m_defaults->string("ollamaBaseURL"), std::optional<QString>("http://ollama.example/v1"));
        QCOMPARE(stored("OllamaBaseURLUserInfo"), std::optional<QByteArray>("me:arriving-pass"));
        QVERIFY(Keychain::remove(service, "OllamaBaseURLUserInfo"));
    }
};

QTEST_GUILESS_MAIN(tst_CredentialLoading)
#include "tst_CredentialLoading.moc"
