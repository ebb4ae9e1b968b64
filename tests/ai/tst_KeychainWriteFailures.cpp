#include "ai/KeychainManager.h"
#include "ai/OpenAIManager.h"

#include "FakeOnDeviceLanguageModel.h"

#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/OwnedProcess.h"
#include "support/TemporaryHome.h"
#include "support/TestServices.h"

// glib uses "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString typedKey = QStringLiteral("sk-typed-secret-value-0123456789");

// A session bus that starts no service on demand, so that a keyring is there
// only when the test starts one, and no unlock prompt can ever be shown.
const char* busConfiguration =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:path=%1</listen>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

QProcessEnvironment withoutDisplay() {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

} // namespace

// A key the keyring does not take, outside quit, reaches the user: the AI
// manager publishes which secret was not saved or deleted and why, until a
// later write succeeds or the user dismisses it. On a private bus with no
// keyring, then a real gnome-keyring whose login collection is locked and
// cannot be unlocked (no prompt can be shown).
class tst_KeychainWriteFailures : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_folder;
    TemporaryHome m_home;
    OwnedProcess m_bus;
    OwnedProcess m_keyring;
    FakeOnDeviceLanguageModel m_model;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<OpenAIManager> m_manager;
    QByteArrayList m_logged;

    std::optional<KeychainFailure> failureOf(const QString& account) const {
        for (const auto& failure : m_manager->keychainFailures()) {
            if (failure.account == account)
                return failure;
        }
        return std::nullopt;
    }

    bool busHas(const char* name) {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus)
            return false;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        gboolean owned = false;
        if (reply) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        g_object_unref(bus);
        return owned;
    }

    void startKeyring() {
        const QString home = m_folder.filePath(QStringLiteral("keyring"));
        QVERIFY(QDir().mkpath(home));
        auto environment = withoutDisplay();
        environment.insert(QStringLiteral("HOME"), home);
        m_keyring.setProcessEnvironment(environment);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                         QStringLiteral("--components=secrets"),
                         QStringLiteral("--control-directory=") + home});
        QVERIFY(m_keyring.waitForStarted());
        // The keyring needs a non-empty password to create its login collection.
        m_keyring.write("bq-test");
        m_keyring.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(busHas("org.freedesktop.secrets"), 20000);
    }

    void lockLoginCollection() {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        QVERIFY(bus);
        const char* collections[] = {"/org/freedesktop/secrets/collection/login"};
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
            "Lock", g_variant_new("(@ao)", g_variant_new_objv(collections, 1)), nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        g_object_unref(bus);
        QVERIFY2(reply, error ? error->message : "not locked");
        g_variant_unref(reply);
    }

    void typeKey(const QString& key) {
        m_manager->m_apiKey = key;
        m_manager->savePendingChanges();
    }

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVICE(
            !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty(),
            "needs gnome-keyring-daemon");
        QVERIFY(m_folder.isValid());
        QFile configuration(m_folder.filePath(QStringLiteral("bus.conf")));
        QVERIFY(configuration.open(QIODevice::WriteOnly));
        configuration.write(
            QString::fromLatin1(busConfiguration).arg(m_folder.filePath(QStringLiteral("bus"))).toUtf8());
        configuration.close();
        m_bus.setProcessEnvironment(withoutDisplay());
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + configuration.fileName(), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address")});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY(m_bus.canReadLine() || (m_bus.waitForReadyRead(100) && m_bus.canReadLine()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());

        Log::setSink(
            [this](Log::Level, const QByteArray&, const QByteArray& line) { m_logged.append(line); });
        m_model.currentAvailability = OnDeviceLanguageModel::Availability::unsupportedSystem;
        m_defaults =
            std::make_unique<UserDefaults>(SettingsFileWriter::shared(), m_home.filePath("defaults.json"));
        m_manager = std::make_unique<OpenAIManager>(*m_defaults, m_model, [] { return std::nullopt; });
        QTRY_VERIFY(m_manager->loadedCredentialProviders().count(APIProvider::openAI));
    }

    void cleanupTestCase() {
        Log::setSink({});
        for (const auto& line : m_logged)
            QVERIFY2(!line.contains("secret-value"), line.constData());
        m_manager.reset();
        m_keyring.terminate();
        m_keyring.waitForFinished();
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    void aKeyNoKeyringTookIsPublishedUntilASaveSucceeds() {
        typeKey(typedKey);
        QTRY_VERIFY(failureOf("OpenAIAPIKey"));
        const auto failure = *failureOf("OpenAIAPIKey");
        QCOMPARE(failure.operation, KeychainFailure::Operation::save);
        QCOMPARE(failure.cause, KeychainFailure::Cause::noKeyring);
        QCOMPARE(failure.message(),
                 QStringLiteral(
                     "Your OpenAI API key could not be saved in the keyring: no keyring service is "
                     "running. It works until BrindleQuorum quits and is then lost. Start a keyring such "
                     "as GNOME Keyring or KWallet, then enter it again."));
        QCOMPARE(m_manager->keychainFailuresOf(APIProvider::openAI), QList({failure}));
        QVERIFY(m_manager->keychainFailuresOf(APIProvider::openRouter).isEmpty());
        // The key still serves this run.
        QCOMPARE(m_manager->apiKey(APIProvider::openAI), std::optional(typedKey));

        startKeyring();
        typeKey(typedKey);
        QTRY_VERIFY(m_manager->keychainFailures().isEmpty());
        QCOMPARE(Keychain::read("BrindleQuorum", "OpenAIAPIKey").value(), std::optional(typedKey.toUtf8()));
        QVERIFY(!KeychainManager::read("OpenRouterAPIKey"));
    }

    void aKeyALockedKeyringRefusedIsPublished() {
        lockLoginCollection();
        typeKey(QStringLiteral("sk-other-secret-value-0123456789"));
        QTRY_VERIFY_WITH_TIMEOUT(failureOf("OpenAIAPIKey"), 20000);
        QCOMPARE(failureOf("OpenAIAPIKey")->operation, KeychainFailure::Operation::save);
        QCOMPARE(failureOf("OpenAIAPIKey")->cause, KeychainFailure::Cause::locked);
        QVERIFY(failureOf("OpenAIAPIKey")->message().contains("the keyring is locked and was not unlocked"));
    }

    void aClearedKeyTheLockedKeyringKeptIsPublished() {
        m_manager->clearCredential(APIProvider::openAI);
        QTRY_VERIFY_WITH_TIMEOUT(failureOf("OpenAIAPIKey") && failureOf("OpenAIAPIKey")->operation ==
                                                                  KeychainFailure::Operation::remove,
                                 20000);
        QCOMPARE(failureOf("OpenAIAPIKey")->cause, KeychainFailure::Cause::locked);
        QVERIFY(failureOf("OpenAIAPIKey")
                    ->message()
                    .startsWith(
                        "Your OpenAI API key could not be removed from the keyring: the keyring is locked"));
        // Not taken for gone.
        const auto cached = KeychainManager::cached("OpenAIAPIKey");
        QVERIFY(!cached || cached->has_value());
    }

    void aDismissedFailureIsGone() {
        QVERIFY(failureOf("OpenAIAPIKey"));
        m_manager->dismissKeychainFailure("OpenAIAPIKey");
        QVERIFY(m_manager->keychainFailures().isEmpty());
    }

    void aFailedDeleteOfAKeyKnownMissingIsNotTold() {
        // Known missing since the read made while the keyring was open: nothing of it can come back.
        const auto cached = KeychainManager::cached("OpenRouterAPIKey");
        QVERIFY(cached && !cached->has_value());
        m_keyring.terminate();
        QVERIFY(m_keyring.waitForFinished());
        QTRY_VERIFY(!busHas("org.freedesktop.secrets"));
        m_manager->clearCredential(APIProvider::openRouter);
        // Not known: a stored token may come back.
        m_manager->clearCredential(APIProvider::lmStudio);
        QTRY_VERIFY(failureOf("LMStudioAPIToken"));
        QCOMPARE(failureOf("LMStudioAPIToken")->operation, KeychainFailure::Operation::remove);
        QCOMPARE(failureOf("LMStudioAPIToken")->cause, KeychainFailure::Cause::noKeyring);
        // Both deletes ran in order on one queue: the first one's answer came before.
        QVERIFY(!failureOf("OpenRouterAPIKey"));
    }
};

QTEST_GUILESS_MAIN(tst_KeychainWriteFailures)
#include "tst_KeychainWriteFailures.moc"
