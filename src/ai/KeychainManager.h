#pragma once

#include "APIProvider.h"
#include "KeychainFailure.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

// The AI providers' secrets as generic passwords of the service "BrindleQuorum",
// one account per provider, with an in-memory cache of what was read or written.
// Values are stored exactly as given; trimming is the readers' business.
//
// read, save and remove are static, synchronous and callable from any thread.
// One mutex guards the cache and nothing else; the Secret Service is always
// called with it released, so a slow store never blocks another thread's cache
// look-up. The main thread uses the background forms: the Secret Service may
// take long (a keyring behind its unlock prompt) and the window must not wait.
// The cache and the background queue belong to an Owner, which every call needs.
class KeychainManager {
public:
    KeychainManager() = delete;

    // The keychain's cache and background queue for as long as it lives. The
    // composition root makes one before anything uses the keychain and ends it
    // after everything that does; a test makes its own, which stands over any
    // other while it lives. Every call uses the one made last; a call while
    // none lives is a wiring fault that ends the program with a message, as an
    // unregistered shared() does. Ending finishes the work still queued, with
    // no main loop to answer on (finishBeforeQuit bounds how long that takes).
    // Made and destroyed on the main thread, in reverse order.
    class Owner {
    public:
        Owner();
        ~Owner();
        Owner(const Owner&) = delete;
        Owner& operator=(const Owner&) = delete;

        // Ends the background work before the program quits, so that quitting
        // never waits long for a Secret Service that does not answer: reads,
        // queued or running, are given up at once (their callers get nothing);
        // saves and deletes get `writeLimit` to finish and are then given up
        // too. Returns the accounts whose save or delete was given up, each
        // logged without its value. Afterwards the queue works as before.
        QStringList finishBeforeQuit(std::chrono::milliseconds writeLimit);

        struct State;

    private:
        std::unique_ptr<State> m_state;
        Owner* m_previous;
    };

    static constexpr auto service = "BrindleQuorum";

    // The account of a provider's credential, or nothing for a provider without one.
    static std::optional<QString> account(APIProvider provider);
    // The account of the user information ("user:password") of a local server's
    // address, or nothing for a provider whose address is not the user's.
    static std::optional<QString> addressAccount(APIProvider provider);

    // The stored text, or nothing when no item exists or the store cannot be read.
    static std::optional<QString> read(const QString& account);
    // True when the item now holds the value.
    static bool save(const QString& value, const QString& account);
    // True when no item is left. (The name "delete" is taken by the language.)
    static bool remove(const QString& account);

    // What read() would return when the cache knows the account, without asking
    // the store: the outer optional is empty when the account is not cached.
    static std::optional<std::optional<QString>> cached(const QString& account);

    // read, save and remove on the keychain's own serial queue, in the order they
    // were asked for, so a read sees every earlier save. `done` runs on the main
    // thread, and not at all when `context` (a main-thread object) is gone by
    // then. Work still queued when the Owner ends is finished first.
    static void readInBackground(const QString& account, QObject* context,
                                 std::function<void(std::optional<QString>)> done);
    // A save's or delete's `done` gets nothing when the keyring took the change,
    // else what it refused. A delete that fails while the cache knows the item
    // is missing reports nothing: no secret is left behind.
    using WriteDone = std::function<void(std::optional<KeychainFailure>)>;
    static void saveInBackground(const QString& value, const QString& account, QObject* context = nullptr,
                                 WriteDone done = {});
    static void removeInBackground(const QString& account, QObject* context = nullptr, WriteDone done = {});

    // What the user calls the secret of `account` ("OpenAI API key").
    static QString secretName(const QString& account);
};
