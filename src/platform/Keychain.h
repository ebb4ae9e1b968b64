#pragma once

#include "Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Generic-password items in the user's Secret Service (gnome-keyring, KWallet),
// identified by service and account. The calls are synchronous D-Bus round
// trips: they may take a moment, so keep them off hot paths. Without a session
// bus or a Secret Service every call returns an Error naming the cause; values
// never fall back to a file. Thread-safe; no state of its own.
namespace Keychain {

// The item's bytes, nothing when no item exists, or an Error when the store
// cannot be asked.
Result<std::optional<QByteArray>> read(const QString& service, const QString& account);

// Stores the value in the default collection, replacing the item with the same
// service and account.
Result<void> add(const QString& service, const QString& account, const QByteArray& value);

// Removes every item with this service and account; no such item is a success.
Result<void> remove(const QString& service, const QString& account);

} // namespace Keychain
