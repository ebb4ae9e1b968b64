#include "StoredCredentials.h"

#include "ai/KeychainManager.h"

#include "platform/Keychain.h"
#include "platform/Log.h"

#include <QTest>
#include <QThread>

// Runs against the Secret Service of the test session. The raw Keychain calls
// show what is really stored, behind the manager's cache.
class tst_KeychainManager : public QObject {
    Q_OBJECT
private:
    const QString service = QString::fromLatin1(KeychainManager::service);
    QByteArrayList m_logged;
    KeychainManager::Owner m_keychain;

    std::optional<QByteArray> stored(const QString& account) const {
        const auto result = Keychain::read(service, account);
        return result ? result.value() : std::optional<QByteArray>(QByteArray("<read failed>"));
    }

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVICE(inPrivateTestSession(), "needs the private keyring of scripts/with-test-services");
        Log::setSink([this](Log::Level, const QByteArray&, const QByteArray& line) { m_logged.append(line); });
        for (const auto provider : APIProviders::allCases) {
            if (const auto account = KeychainManager::account(provider))
                QVERIFY(Keychain::remove(service, *account));
        }
    }
    void cleanupTestCase() {
        Log::setSink({});
        for (const auto& line : m_logged)
            QVERIFY2(!line.contains("secret-value"), line.constData());
    }

    void accountsPerProvider() {
        QCOMPARE(KeychainManager::account(APIProvider::openAI), std::optional<QString>("OpenAIAPIKey"));
        QCOMPARE(KeychainManager::account(APIProvider::openRouter), std::optional<QString>("OpenRouterAPIKey"));
        QCOMPARE(KeychainManager::account(APIProvider::lmStudio), std::optional<QString>("LMStudioAPIToken"));
        QVERIFY(!KeychainManager::account(APIProvider::appleIntelligence));
        QVERIFY(!KeychainManager::account(APIProvider::ollama));
    }

    void missingItemIsRememberedAsMissing() {
        QVERIFY(!KeychainManager::read("OpenRouterAPIKey"));
        // Written behind the cache's back: the manager answers from memory.
        QVERIFY(Keychain::add(service, "OpenRouterAPIKey", "sk-or-secret-value"));
        QVERIFY(!KeychainManager::read("OpenRouterAPIKey"));
    }

    void savedValuesAreStoredAndReturnedExactly_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "abc";
        QTest::newRow("blanks and line breaks around") << "  sk-secret-value \n";
        QTest::newRow("non-ASCII") << "sk-\u00e9\u4e2d-secret-value";
    }
    void savedValuesAreStoredAndReturnedExactly() {
        QFETCH(QString, value);
        QVERIFY(KeychainManager::save(value, "OpenAIAPIKey"));
        QCOMPARE(KeychainManager::read("OpenAIAPIKey"), std::optional(value));
        QCOMPARE(stored("OpenAIAPIKey"), std::optional(value.toUtf8()));
    }

    void saveReplacesAnItemWhateverItHolds() {
        // Another value than the cached one sits in the store; the save still replaces it.
        QVERIFY(KeychainManager::save("first-secret-value", "LMStudioAPIToken"));
        QVERIFY(Keychain::add(service, "LMStudioAPIToken", "changed-elsewhere-secret-value"));
        QVERIFY(KeychainManager::save("second-secret-value", "LMStudioAPIToken"));
        QCOMPARE(stored("LMStudioAPIToken"), std::optional<QByteArray>("second-secret-value"));
    }

    void deleteLeavesNoItem() {
        QVERIFY(KeychainManager::save("to-delete-secret-value", "OpenAIAPIKey"));
        QVERIFY(KeychainManager::remove("OpenAIAPIKey"));
        QCOMPARE(stored("OpenAIAPIKey"), std::optional<QByteArray>());
        QVERIFY(!KeychainManager::read("OpenAIAPIKey"));
        QVERIFY(KeychainManager::remove("OpenAIAPIKey")); // nothing left to delete is success too
    }

    void backgroundCallsKeepTheirOrderAndAnswerOnTheMainThread() {
        KeychainManager::saveInBackground("first-secret-value", "OpenRouterAPIKey");
        KeychainManager::removeInBackground("OpenRouterAPIKey");
        KeychainManager::saveInBackground("last-secret-value", "OpenRouterAPIKey");
        QObject context;
        std::optional<std::optional<QString>> answer;
        bool onMainThread = false;
        KeychainManager::readInBackground("OpenRouterAPIKey", &context, [&](std::optional<QString> value) {
            answer = value;
            onMainThread = QThread::currentThread() == thread();
        });
        QVERIFY(!answer);
        QTRY_VERIFY(answer);
        QCOMPARE(*answer, std::optional<QString>("last-secret-value"));
        QVERIFY(onMainThread);
        QCOMPARE(stored("OpenRouterAPIKey"), std::optional<QByteArray>("last-secret-value"));
        QCOMPARE(KeychainManager::cached("OpenRouterAPIKey"),
                 std::optional(std::optional<QString>("last-secret-value")));
        QVERIFY(!KeychainManager::cached("AccountNeverAskedFor"));
    }

    // An owner stands over the one before it while it lives, with a cache of its
    // own, and the work queued on it is done by the time it ends.
    void anOwnersCacheAndQueuedWorkEndWithIt() {
        const QString account = QStringLiteral("OwnerTestAccount");
        {
            KeychainManager::Owner inner;
            QVERIFY(KeychainManager::save(QStringLiteral("inner-secret-value"), account));
            QVERIFY(KeychainManager::cached(account));
            KeychainManager::saveInBackground(QStringLiteral("queued-secret-value"), account);
        }
        QCOMPARE(stored(account), std::optional<QByteArray>("queued-secret-value"));
        QVERIFY(!KeychainManager::cached(account));
        QCOMPARE(KeychainManager::read(account),
                 std::optional<QString>(QStringLiteral("queued-secret-value")));
        QVERIFY(KeychainManager::remove(account));
    }

    void answerForAGoneContextIsDropped() {
        bool lateAnswerRan = false;
        {
            QObject gone;
            KeychainManager::readInBackground("OpenAIAPIKey", &gone,
                                              [&](std::optional<QString>) { lateAnswerRan = true; });
        }
        QObject context;
        bool answered = false;
        KeychainManager::readInBackground("OpenAIAPIKey", &context,
                                          [&](std::optional<QString>) { answered = true; });
        QTRY_VERIFY(answered);
        QVERIFY(!lateAnswerRan);
    }

    void bytesThatAreNotTextAreNotCached() {
        QVERIFY(Keychain::add(service, "UnusedAccount", QByteArray("\xff\xfe", 2)));
        QVERIFY(!KeychainManager::read("UnusedAccount"));
        QVERIFY(Keychain::add(service, "UnusedAccount", "now-text-secret-value"));
        QCOMPARE(KeychainManager::read("UnusedAccount"), std::optional<QString>("now-text-secret-value"));
        QVERIFY(Keychain::remove(service, "UnusedAccount"));
    }
};

QTEST_GUILESS_MAIN(tst_KeychainManager)
#include "tst_KeychainManager.moc"
