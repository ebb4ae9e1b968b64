#pragma once

#include "APIProvider.h"

#include <QString>

#include <optional>

// The AI providers' secrets as generic passwords of the service "BrindleQuorum",
// one account per provider, with an in-memory cache of what was read or written.
// Values are stored exactly as given; trimming is the readers' business.
//
// All members are static, synchronous and callable from any thread. One mutex
// guards the cache and nothing else; the Secret Service is always called with it
// released, so a slow store never blocks another thread's cache look-up.
class KeychainManager {
public:
    KeychainManager() = delete;

    static constexpr auto service = "BrindleQuorum";

    // The account of a provider's credential, or nothing for a provider without one.
    static std::optional<QString> account(APIProvider provider);

    // The stored text, or nothing when no item exists or the store cannot be read.
    static std::optional<QString> read(const QString& account);
    // True when the item now holds the value.
    static bool save(const QString& value, const QString& account);
    // True when no item is left. (The name "delete" is taken by the language.)
    static bool remove(const QString& account);
};
