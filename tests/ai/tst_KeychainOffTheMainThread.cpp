#include "ai/KeychainManager.h"
#include "ai/OpenAIManager.h"

#include "FakeOnDeviceLanguageModel.h"
#include "StoredCredentials.h"

#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/StalledSessionBus.h"
#include "support/TemporaryHome.h"

#include <QTest>

#include <future>

using namespace std::chrono_literals;

// The provider settings with a Secret Service that never answers, as a keyring
// waiting behind its unlock prompt: the main thread must go on regardless. The
// stand-in bus gives up on a call after 20 s; a call made on the main thread
// would hold it there until then.
class tst_KeychainOffTheMainThread : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;
    std::unique_ptr<StalledSessionBus> m_bus;
    FakeOnDeviceLanguageModel m_model;
    std::unique_ptr<UserDefaults> m_defaults;
    ManualClock m_clock;

    std::unique_ptr<OpenAIManager> makeManager() {
        return std::make_unique<OpenAIManager>(
            *m_defaults, m_model, [] { return std::nullopt; }, m_clock.timers());
    }

private slots:
    void initTestCase() {
        m_bus = std::make_unique<StalledSessionBus>(20s);
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
        m_model.currentAvailability = OnDeviceLanguageModel::Availability::unsupportedSystem;
        m_defaults =
            std::make_unique<UserDefaults>(SettingsFileWriter::shared(), m_home.filePath("defaults.json"));
    }

    void startTypingAndClearingNeverWaitForTheStore() {
        const auto manager = makeManager();
        // Before the keychain answers, the selected provider has no key.
        QVERIFY(!manager->apiKey(APIProvider::openAI));
        manager->m_apiKey = QStringLiteral("sk-typed-0123456789abcdef");
        // Past the manager's saving delay: the typed key's save is then queued behind
        // the stalled read, where nothing outside the manager can see it.
        m_clock.advance(OpenAIManager::savingDelay);
        manager->selectedProvider = APIProvider::openRouter;
        manager->clearCredential(APIProvider::lmStudio);
        QTRY_VERIFY(m_bus->connections() >= 1);
        const int callsHeldOnTheMainThread = m_bus->connectionsHeldToTheLimit();
        m_bus->release();
        QCOMPARE(callsHeldOnTheMainThread, 0);

        // The failed read that answers last does not undo the typing.
        waitForKeychainQueue();
        QCOMPARE(manager->m_apiKey(), QStringLiteral("sk-typed-0123456789abcdef"));
        QCOMPARE(manager->apiKey(APIProvider::openAI), std::optional<QString>("sk-typed-0123456789abcdef"));
    }

    void aWorkerAskingForAKeyNeverWaitsForTheMainThread() {
        const auto manager = makeManager();
        manager->m_apiKey = QStringLiteral("sk-worker-0123456789abcdef");
        // The main thread waits for the worker without running its loop.
        auto asked = std::async(std::launch::async, [&] { return manager->apiKey(APIProvider::openAI); });
        const auto status = asked.wait_for(10s);
        QTRY_VERIFY_WITH_TIMEOUT(asked.wait_for(0s) == std::future_status::ready, 30000);
        QCOMPARE(status, std::future_status::ready);
        QCOMPARE(asked.get(), std::optional<QString>("sk-worker-0123456789abcdef"));
        waitForKeychainQueue();
    }
};

QTEST_GUILESS_MAIN(tst_KeychainOffTheMainThread)
#include "tst_KeychainOffTheMainThread.moc"
