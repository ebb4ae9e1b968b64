#pragma once

#include "ai/KeychainManager.h"

#include "platform/UserDefaults.h"

#include <QFile>
#include <QtGlobal>

#include <memory>

// These tests rewrite the "BrindleQuorum" items, so they only run inside the
// private session of scripts/with-test-services, never against a user's keyring.
inline bool inPrivateTestSession() {
    return qEnvironmentVariableIsSet("BQ_IN_TEST_SESSION");
}

// Removes every provider credential from the test keyring (and marks it
// missing in the manager's cache), so each test starts from an empty store.
inline bool removeStoredCredentials() {
    for (const auto provider : APIProviders::allCases) {
        const auto account = KeychainManager::account(provider);
        if (account && !KeychainManager::remove(*account))
            return false;
    }
    return true;
}

// A settings file with nothing stored in it.
inline std::unique_ptr<UserDefaults> emptySettings(const QString& path) {
    QFile::remove(path);
    return std::make_unique<UserDefaults>(path);
}
