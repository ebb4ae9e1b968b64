#include "ai/KeychainManager.h"

#include "platform/Keychain.h"
#include "platform/Log.h"

#include <QTest>

// Runs with a session bus address that leads nowhere: every call must fail
// quickly with a clear error, never crash and never fall back to a file.
class tst_KeychainUnavailable : public QObject {
    Q_OBJECT
private:
    QByteArrayList m_logged;

private slots:
    void initTestCase() {
        Log::setSink([this](Log::Level, const QByteArray&, const QByteArray& line) { m_logged.append(line); });
    }
    void cleanupTestCase() { Log::setSink({}); }

    void platformCallsReturnAnError() {
        const auto read = Keychain::read("BrindleQuorum", "OpenAIAPIKey");
        QVERIFY(!read);
        QVERIFY(read.error().description.startsWith("The Secret Service is unavailable"));
        QVERIFY(!Keychain::add("BrindleQuorum", "OpenAIAPIKey", "sk-unstored-secret"));
        QVERIFY(!Keychain::remove("BrindleQuorum", "OpenAIAPIKey"));
    }

    void noBusAtAllIsAnErrorToo() {
        const auto saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const auto runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", "/nonexistent");
        const auto read = Keychain::read("BrindleQuorum", "OpenAIAPIKey");
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
        qputenv("XDG_RUNTIME_DIR", runtime);
        QVERIFY(!read);
        QCOMPARE(read.error().description,
                 QStringLiteral("The Secret Service cannot be reached: there is no D-Bus session bus."));
    }

    void managerReportsFailuresNamingOnlyTheAccount() {
        m_logged.clear();
        QVERIFY(!KeychainManager::save("sk-unstored-secret", "OpenAIAPIKey"));
        QVERIFY(!KeychainManager::remove("OpenRouterAPIKey"));
        QVERIFY(!KeychainManager::read("LMStudioAPIToken"));
        // A failed read is not cached: the next read asks the store again.
        QVERIFY(!KeychainManager::read("LMStudioAPIToken"));
        QCOMPARE(m_logged.size(), 4);
        QVERIFY(m_logged[0].contains("OpenAIAPIKey"));
        QVERIFY(m_logged[1].contains("OpenRouterAPIKey"));
        QVERIFY(m_logged[3].contains("LMStudioAPIToken"));
        for (const auto& line : m_logged)
            QVERIFY2(!line.contains("sk-unstored-secret"), line.constData());
    }
};

QTEST_GUILESS_MAIN(tst_KeychainUnavailable)
#include "tst_KeychainUnavailable.moc"
