#pragma once

#include "ai/KeychainManager.h"
#include "ai/OpenAIManager.h"

#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/TestServices.h"

#include <QFile>
#include <QTest>
#include <QtGlobal>

#include <memory>

// These tests rewrite the "BrindleQuorum" items, so they only run inside the
// private session of scripts/with-test-services, never against a user's keyring.
inline bool inPrivateTestSession() {
    return qEnvironmentVariableIsSet("BQ_IN_TEST_SESSION");
}

// A clean start for one test: every provider credential and address user
// information removed from the test keyring (and marked missing in the
// manager's cache), and an empty settings file at `path`. Null when the keyring
// could not be cleared. Destroy the previous UserDefaults on `path` first: its
// changes not yet written would otherwise reach the new one.
inline std::unique_ptr<UserDefaults> settingsWithoutCredentials(const QString& path) {
    for (const auto provider : APIProviders::allCases) {
        for (const auto& account :
             {KeychainManager::account(provider), KeychainManager::addressAccount(provider)}) {
            if (account && !KeychainManager::remove(*account))
                return nullptr;
        }
    }
    QFile::remove(path);
    return std::make_unique<UserDefaults>(SettingsFileWriter::shared(), path);
}

// Runs the main loop until the keychain's queue has done everything asked of
// it so far (its saves and deletes included).
inline void waitForKeychainQueue() {
    QObject context;
    bool drained = false;
    KeychainManager::readInBackground(QStringLiteral("UnusedAccount"), &context,
                                      [&drained](std::optional<QString>) { drained = true; });
    QTRY_VERIFY_WITH_TIMEOUT(drained, 30000);
}

// Runs the main loop until the saving delay of every edit made so far has
// passed: a marker edit of a text setting is stored after them.
inline void waitForSavedSettings(OpenAIManager& manager, const UserDefaults& defaults) {
    static int markers = 0;
    manager.openRouterModelName = QStringLiteral("marker %1").arg(++markers);
    QTRY_COMPARE_WITH_TIMEOUT(defaults.string("openRouterModelName"), std::optional(manager.openRouterModelName()),
                              10000);
}
