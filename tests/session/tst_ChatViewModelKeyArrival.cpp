#include "session/ChatViewModel.h"

#include "ai/FakeOnDeviceLanguageModel.h"
#include "ai/StoredCredentials.h"

#include "ai/OpenAIManager.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "store/TestStore.h"
#include "support/ChatServices.h"
#include "support/FakeOpenAIServer.h"
#include "support/TemporaryHome.h"

#include <QTest>

// The keychain answers on its own queue, so a chat opened right after the start
// may be made before the OpenAI key has arrived. It must use the key once it
// is there. A process of its own, so the key is not in the keychain's cache.
class tst_ChatViewModelKeyArrival : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;
    FakeOnDeviceLanguageModel m_model;

private slots:
    void initTestCase() {
        if (!inPrivateTestSession())
            QSKIP("needs the private keyring of scripts/with-test-services");
        QVERIFY(Keychain::add(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey"),
                              "sk-arriving-0123456789"));
    }
    void cleanupTestCase() {
        (void)Keychain::remove(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey"));
    }

    void chatMadeBeforeTheKeyArrivesUsesIt() {
        UserDefaults defaults(SettingsFileWriter::shared(), m_home.filePath("defaults.json"));
        defaults.set("selectedProvider", "OpenAI");
        OpenAIManager manager(defaults, m_model, [] { return std::nullopt; });
        FakeOpenAIServer server;
        server.script("/v1/chat/completions", FakeOpenAIServer::chatContent("Hello"));
        NotificationCenter center;
        TestStore store;
        store.open();
        ChatViewModel chat(std::nullopt, ChatServices::chat(manager, m_model, store.manager(), center, server));
        QVERIFY(!manager.apiKey(APIProvider::openAI));

        QTRY_VERIFY_WITH_TIMEOUT(manager.apiKey(APIProvider::openAI), 20000);
        std::optional<Result<QString>> answer;
        chat.generateResponse("Q", [&answer](Result<QString> result) { answer = std::move(result); });
        QTRY_VERIFY_WITH_TIMEOUT(answer, 20000);
        QVERIFY2(answer->ok(), qPrintable(answer->ok() ? QString() : answer->error().description));
        QCOMPARE(answer->value(), QStringLiteral("Hello"));
        QCOMPARE(server.requests().first().header("Authorization"),
                 std::optional<QByteArray>("Bearer sk-arriving-0123456789"));
    }
};

QTEST_MAIN(tst_ChatViewModelKeyArrival)
#include "tst_ChatViewModelKeyArrival.moc"
