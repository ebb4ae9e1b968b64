#include "ai/KeychainManager.h"

#include "platform/Log.h"
#include "support/OwnedProcess.h"

// glib uses "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace {

// Calls that reached the Secret Service below, which answers none of them.
std::atomic<int> unansweredCalls{0};

GDBusMessage* dropMethodCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
        return message;
    ++unansweredCalls;
    g_object_unref(message);
    return nullptr;
}

} // namespace

// On a private bus whose Secret Service takes every call and never answers (a
// keyring hung behind a dead prompt), the end of the keychain's work before a
// quit gives reads up at once and saves after their time, names the saves it
// gave up, and logs no value.
class tst_KeychainQuit : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_folder;
    OwnedProcess m_bus;
    GDBusConnection* m_secrets = nullptr;
    QByteArrayList m_logged;
    QObject m_context;
    KeychainManager::Owner m_keychain;

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        const QString address = QStringLiteral("unix:path=") + m_folder.filePath(QStringLiteral("bus"));
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address=") + address,
                     QStringLiteral("--print-address")});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY(m_bus.canReadLine() || (m_bus.waitForReadyRead(100) && m_bus.canReadLine()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());

        GError* error = nullptr;
        m_secrets = g_dbus_connection_new_for_address_sync(
            qgetenv("DBUS_SESSION_BUS_ADDRESS").constData(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        QVERIFY2(m_secrets, error ? error->message : "no connection");
        g_dbus_connection_add_filter(m_secrets, dropMethodCalls, nullptr, nullptr);
        GVariant* owned = g_dbus_connection_call_sync(
            m_secrets, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.secrets", 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, &error);
        QVERIFY2(owned, error ? error->message : "the name was not taken");
        guint32 reply = 0;
        g_variant_get(owned, "(u)", &reply);
        g_variant_unref(owned);
        QCOMPARE(reply, 1u); // the primary owner

        Log::setSink([this](Log::Level, const QByteArray&, const QByteArray& line) { m_logged.append(line); });
    }

    void cleanupTestCase() {
        Log::setSink({});
        for (const auto& line : m_logged)
            QVERIFY2(!line.contains("secret-value"), line.constData());
        if (m_secrets) {
            g_dbus_connection_close_sync(m_secrets, nullptr, nullptr);
            g_object_unref(m_secrets);
        }
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    void aReadThatIsNeverAnsweredIsGivenUpAtOnce() {
        const int before = unansweredCalls;
        std::optional<std::optional<QString>> delivered;
        KeychainManager::readInBackground(QStringLiteral("OpenRouterAPIKey"), &m_context,
                                          [&](std::optional<QString> value) { delivered = value; });
        // A second read waits behind it on the queue.
        KeychainManager::readInBackground(QStringLiteral("OpenAIAPIKey"), &m_context, [](std::optional<QString>) {});
        QTRY_VERIFY(unansweredCalls > before);
        m_logged.clear();
        // A limit far above the time the reads may take: they must not wait for it.
        QCOMPARE(m_keychain.finishBeforeQuit(std::chrono::minutes(10)), QStringList());
        QTRY_VERIFY(delivered.has_value());
        QVERIFY(!delivered->has_value());
        for (const auto& line : m_logged)
            QVERIFY2(!line.contains("did not answer"), line.constData());
        // Given up, not known to be missing: the next read asks again.
        QVERIFY(!KeychainManager::cached(QStringLiteral("OpenRouterAPIKey")));
    }

    void aSaveThatIsNeverAnsweredIsGivenUpAfterItsTimeAndNamed() {
        const int before = unansweredCalls;
        KeychainManager::saveInBackground(QStringLiteral("sk-typed-secret-value"), QStringLiteral("OpenAIAPIKey"));
        KeychainManager::removeInBackground(QStringLiteral("LMStudioAPIToken"));
        QTRY_VERIFY(unansweredCalls > before);
        m_logged.clear();
        QCOMPARE(m_keychain.finishBeforeQuit(std::chrono::milliseconds(100)),
                 QStringList({QStringLiteral("OpenAIAPIKey"), QStringLiteral("LMStudioAPIToken")}));
        const auto said = [&](const char* text) {
            return std::any_of(m_logged.begin(), m_logged.end(),
                               [&](const QByteArray& line) { return line.contains(text); });
        };
        QVERIFY(said("did not answer"));
        QVERIFY(said("Saving the credential of account OpenAIAPIKey failed"));
        QVERIFY(!KeychainManager::cached(QStringLiteral("OpenAIAPIKey")));
        // Named once: the next quit has nothing left to give up.
        QCOMPARE(m_keychain.finishBeforeQuit(std::chrono::milliseconds(100)), QStringList());
    }

    void secretsAreNamedAsTheUserKnowsThem_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("name");
        QTest::newRow("OpenAI") << "OpenAIAPIKey" << "OpenAI API key";
        QTest::newRow("OpenRouter") << "OpenRouterAPIKey" << "OpenRouter API key";
        QTest::newRow("LM Studio") << "LMStudioAPIToken" << "LM Studio API token";
        QTest::newRow("Ollama's address") << "OllamaBaseURLUserInfo"
                                          << "user name and password of the Ollama address";
    }
    void secretsAreNamedAsTheUserKnowsThem() {
        QFETCH(QString, account);
        QFETCH(QString, name);
        QCOMPARE(KeychainManager::secretName(account), name);
    }
};

QTEST_GUILESS_MAIN(tst_KeychainQuit)
#include "tst_KeychainQuit.moc"
