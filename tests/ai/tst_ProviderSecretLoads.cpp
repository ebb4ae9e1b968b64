#include "ai/ProviderSecretLoads.h"

#include "StoredCredentials.h"

#include "ai/KeychainManager.h"
#include "platform/Keychain.h"

#include <QTest>

#include <optional>

// One kind of provider secret read from the test keyring, against the user's edits.
// Each test reads its own account, one this process has not read yet.
class tst_ProviderSecretLoads : public QObject {
    Q_OBJECT
private:
    const QString service = QStringLiteral("BrindleQuorum");

    QString freshAccount(const QByteArray& stored) {
        const QString account = QStringLiteral("SecretLoadsTest-") + QTest::currentTestFunction();
        if (!Keychain::add(service, account, stored))
            return {};
        return account;
    }

    // Every background read asked before this one has answered, in order.
    static bool earlierReadsAnswered(QObject* context) {
        bool answered = false;
        KeychainManager::readInBackground("SecretLoadsTest-barrier", context,
                                          [&](std::optional<QString>) { answered = true; });
        return QTest::qWaitFor([&] { return answered; });
    }

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVICE(inPrivateTestSession(), "needs the private keyring of scripts/with-test-services");
    }

    void cachedSecretArrivesAtOnce() {
        const QString account = QStringLiteral("SecretLoadsTest-cached");
        QVERIFY(KeychainManager::save("from the cache", account));
        QObject context;
        ProviderSecretLoads loads(&context);
        std::optional<QString> applied;
        loads.loadOnce(APIProvider::openAI, account, [&](const QString& value) { applied = value; });
        QCOMPARE(applied, std::optional<QString>("from the cache"));
        QVERIFY(loads.isKnown(APIProvider::openAI));
        QVERIFY(KeychainManager::remove(account));
    }

    void secretIsReadOnceAndArrivesLater() {
        const QString account = freshAccount("stored elsewhere");
        QVERIFY(!account.isEmpty());
        QObject context;
        ProviderSecretLoads loads(&context);
        QList<QString> applied;
        loads.loadOnce(APIProvider::openRouter, account, [&](const QString& value) { applied.append(value); });
        loads.loadOnce(APIProvider::openRouter, account, [&](const QString& value) { applied.append(value); });
        QVERIFY(applied.isEmpty());
        QVERIFY(loads.isLoaded(APIProvider::openRouter));
        QVERIFY(!loads.isKnown(APIProvider::openRouter));
        QTRY_COMPARE(applied, QList<QString>{"stored elsewhere"});
        QVERIFY(loads.isKnown(APIProvider::openRouter));
        QVERIFY(earlierReadsAnswered(&context));
        QCOMPARE(applied.size(), 1);
        QVERIFY(Keychain::remove(service, account));
    }

    void editBeforeTheAnswerWins() {
        const QString account = freshAccount("older value");
        QVERIFY(!account.isEmpty());
        QObject context;
        ProviderSecretLoads loads(&context);
        bool applied = false;
        loads.loadOnce(APIProvider::lmStudio, account, [&](const QString&) { applied = true; });
        loads.edited(APIProvider::lmStudio);
        QVERIFY(earlierReadsAnswered(&context));
        QVERIFY(!applied);
        QVERIFY(loads.isKnown(APIProvider::lmStudio));
        QVERIFY(Keychain::remove(service, account));
    }

    void answerAfterTheOwnerIsGoneIsDropped() {
        const QString account = freshAccount("late value");
        QVERIFY(!account.isEmpty());
        bool applied = false;
        {
            QObject context;
            ProviderSecretLoads loads(&context);
            loads.loadOnce(APIProvider::ollama, account, [&](const QString&) { applied = true; });
        }
        QObject barrier;
        QVERIFY(earlierReadsAnswered(&barrier));
        QVERIFY(!applied);
        QVERIFY(Keychain::remove(service, account));
    }

    void clearedSecretNeedsNoRead() {
        QObject context;
        ProviderSecretLoads loads(&context);
        loads.markLoaded(APIProvider::openAI);
        bool applied = false;
        loads.loadOnce(APIProvider::openAI, "SecretLoadsTest-never-read", [&](const QString&) { applied = true; });
        QVERIFY(earlierReadsAnswered(&context));
        QVERIFY(!applied);
        QCOMPARE(loads.loaded(), std::set<APIProvider>{APIProvider::openAI});
    }

    void deliveredValueSettlesOnce_data() {
        QTest::addColumn<QString>("settled");
        QTest::addColumn<bool>("fromStore");
        QTest::newRow("the delivered value") << "sk-stored" << true;
        QTest::newRow("an edit") << "sk-typed" << false;
    }
    void deliveredValueSettlesOnce() {
        QFETCH(QString, settled);
        QFETCH(bool, fromStore);
        QObject context;
        ProviderSecretLoads loads(&context);
        QVERIFY(!loads.settlesDelivery(APIProvider::openAI, "sk-stored"));
        loads.delivered(APIProvider::openAI, "sk-stored");
        QCOMPARE(loads.settlesDelivery(APIProvider::openAI, settled), fromStore);
        // An edit back to the delivered value is the user's: it is saved.
        QVERIFY(!loads.settlesDelivery(APIProvider::openAI, "sk-stored"));
    }

    void deliverySeenBeforeSavingIsForgotten() {
        QObject context;
        ProviderSecretLoads loads(&context);
        loads.delivered(APIProvider::openRouter, "sk-stored");
        loads.forgetDeliveryOf(APIProvider::openRouter, "sk-other");
        loads.forgetDeliveryOf(APIProvider::openAI, "sk-stored");
        loads.delivered(APIProvider::openAI, "sk-openai");
        loads.forgetDeliveryOf(APIProvider::openAI, "sk-openai");
        QVERIFY(!loads.settlesDelivery(APIProvider::openAI, "sk-openai"));
        QVERIFY(loads.settlesDelivery(APIProvider::openRouter, "sk-stored"));
    }
};

QTEST_GUILESS_MAIN(tst_ProviderSecretLoads)
#include "tst_ProviderSecretLoads.moc"
