#pragma once

#include "ai/KeychainManager.h"

#include "platform/UserDefaults.h"
#include "support/TestServices.h"

#include <QFile>
#include <QtGlobal>

#include <memory>

// These tests rewrite the "BrindleQuorum" items, so they only run inside the
// private session of scripts/with-test-services, never against a user's keyring.
inline bool inPrivateTestSession() {
    return qEnvironmentVariableIsSet("BQ_IN_TEST_SESSION");
}

// A clean start for one test: every provider credential removed from the test
// keyring (and marked missing in the manager's cache), and an empty settings file
// at `path`. Null when the keyring could not be cleared.
inline std::unique_ptr<UserDefaults> settingsWithoutCredentials(const QString& path) {
    for (const auto provider : APIProviders::allCases) {
        const auto account = KeychainManager::account(provider);
        if (account && !KeychainManager::remove(*account))
            return nullptr;
    }
    QFile::remove(path);
    return std::make_unique<UserDefaults>(path);
}
