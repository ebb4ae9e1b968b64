#pragma once

#include "Error.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// Generic-password items in the user's Secret Service (gnome-keyring, KWallet),
// identified by service and account. The calls are synchronous D-Bus round
// trips: they may take a moment, so keep them off hot paths. Without a session
// bus or a Secret Service every call returns an Error naming the cause (its code
// a Keychain::Cause); values never fall back to a file. Thread-safe; no state of its own. A call given a
// Cancellation ends with an Error as soon as it is cancelled, instead of waiting
// for a Secret Service that does not answer (D-Bus gives up only after 25 s).
namespace Keychain {

// The code of every Error of the domain "Keychain".
enum class Cause {
    noSessionBus = 1,
    // Refused for another reason, or given up through a Cancellation.
    failed = 2,
    // Nothing on the bus answers as a Secret Service.
    noService = 3,
    // The collection is locked and was not unlocked (the prompt was refused or
    // could not be shown).
    locked = 4,
};

// Gives up the calls made with it, from any thread: once cancel() is called,
// running and later calls end at once with an Error, until renew(). Thread-safe.
class Cancellation {
public:
    Cancellation();
    ~Cancellation();
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    void cancel();
    bool isCancelled() const;
    // Later calls run again; calls already given up stay so.
    void renew();

    struct Private;
    const std::unique_ptr<Private> d;
};

// The item's bytes, nothing when no item exists, or an Error when the store
// cannot be asked.
Result<std::optional<QByteArray>> read(const QString& service, const QString& account,
                                       const Cancellation* cancellation = nullptr);

// Stores the value in the default collection, replacing the item with the same
// service and account.
Result<void> add(const QString& service, const QString& account, const QByteArray& value,
                 const Cancellation* cancellation = nullptr);

// Removes every item with this service and account; no such item is a success.
// An item left behind because its collection stayed locked is an Error.
Result<void> remove(const QString& service, const QString& account, const Cancellation* cancellation = nullptr);

} // namespace Keychain
