#pragma once

#include "ai/KeychainManager.h"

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
