/*
 * Puts a cache and a serial queue in front of the platform keychain. The synchronous calls and the
 * background jobs share the helpers readValue, saveValue and removeValue, which change the cache
 * only after the keychain has answered. Their State belongs to an Owner and is found through
 * current(). A background call picks its State on the calling thread, works on that State's queue
 * and posts the outcome to the main thread. finishBeforeQuit() empties the queue within a time
 * limit by cancelling first reads, then writes.
 */
#include "KeychainManager.h"

#include "ProviderTraits.h"

#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <future>
#include <mutex>

// Nothing for an item known not to exist.
using CachedValue = std::optional<QString>;

// Queued jobs hold this by reference, so it has to live until the queue's last job has ended.
struct KeychainManager::Owner::State {
    std::mutex cacheMutex;
    // No entry means the account was not looked up yet, an empty entry means the item is known to
    // be missing, and a text is the stored value.
    QHash<QString, CachedValue> cache; // guarded by cacheMutex

    // What the quit gives up: reads at once, saves and deletes after their time.
    Keychain::Cancellation reads;
    Keychain::Cancellation writes;
    // Makes queued reads that have not started answer nothing at once. Atomic, because
    // finishBeforeQuit() sets it while the queue's jobs read it.
    std::atomic<bool> skipReads{false};
    std::mutex givenUpMutex;
    QStringList givenUp; // guarded by givenUpMutex

    // Last: its remaining work, run as it ends, uses everything above.
    SerialQueue queue{"com.brindlequorum.keychain"};
};

namespace {

using State = KeychainManager::Owner::State;

// The owner made last and still alive; read from any thread.
std::atomic<KeychainManager::Owner*> currentOwner{nullptr};
// Kept beside currentOwner because current() is a free function and cannot reach an Owner's
// private m_state.
std::atomic<State*> currentState{nullptr};

State& current() {
    State* state = currentState.load();
    if (!state)
        qFatal("The keychain was used, but the application made no KeychainManager::Owner");
    return *state;
}

void store(State& state, const QString& account, CachedValue value) {
    std::lock_guard lock(state.cacheMutex);
    state.cache.insert(account, std::move(value));
}

const Log& keychainLog() {
    static const Log instance(QStringLiteral("Keychain"));
    return instance;
}

// A write that failed because the quit gave it up is remembered for the user.
void noteIfGivenUp(State& state, const QString& account) {
    // Cancellation is what tells a write given up at quitting from an ordinary refusal, which is
    // not listed here. An account with several such writes is listed once.
    if (!state.writes.isCancelled())
        return;
    std::lock_guard lock(state.givenUpMutex);
    if (!state.givenUp.contains(account))
        state.givenUp.append(account);
}

// A null trait means that the provider has no such account.
std::optional<QString> text(const char* value) {
    return value ? std::optional(QString::fromLatin1(value)) : std::nullopt;
}

std::optional<std::optional<QString>> cachedValue(State& state, const QString& account) {
    std::lock_guard lock(state.cacheMutex);
    const auto entry = state.cache.constFind(account);
    if (entry == state.cache.constEnd())
        return std::nullopt;
    // Copied while the lock is held. An empty entry comes back as a filled outer optional holding
    // nothing, which keeps "known missing" apart from "not cached".
    return *entry;
}

// Asks the cache first, then the store. A text or a missing item is cached; a failed read or
// undecodable bytes are not, so the next read asks the store again.
std::optional<QString> readValue(State& state, const QString& account) {
    if (const auto known = cachedValue(state, account))
        return *known;
    const auto result = Keychain::read(QString::fromLatin1(KeychainManager::service), account, &state.reads);
    if (!result) {
        keychainLog().error("Reading the credential of account %s failed: %s", qUtf8Printable(account),
                    qUtf8Printable(result.error().description));
        return std::nullopt;
    }
    if (!result.value()) {
        store(state, account, std::nullopt);
        return std::nullopt;
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*result.value());
    if (decoder.hasError()) {
        keychainLog().error("The credential of account %s is not UTF-8 text", qUtf8Printable(account));
        return std::nullopt;
    }
    store(state, account, text);
    return text;
}

// Returns nothing on success and the error otherwise; save() turns that into a bool.
std::optional<Error> saveValue(State& state, const QString& value, const QString& account) {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray data = encoder.encode(value);
    // Checked before the old item is removed, so a value that cannot be encoded, such as one with
    // half a surrogate pair, leaves the stored one in place.
    if (encoder.hasError()) {
        keychainLog().error("The credential for account %s cannot be encoded as UTF-8", qUtf8Printable(account));
        return Error{QStringLiteral("Keychain"), int(Keychain::Cause::failed),
                     QStringLiteral("The value is not valid text.")};
    }
    const QString service = QString::fromLatin1(KeychainManager::service);
    // Replace by service and account only, whatever the old item holds.
    Keychain::remove(service, account, &state.writes);
    // The result of the removal is not looked at; this one alone decides whether the save
    // succeeded.
    const auto result = Keychain::add(service, account, data, &state.writes);
    if (!result) {
        keychainLog().error("Saving the credential of account %s failed: %s", qUtf8Printable(account),
                    qUtf8Printable(result.error().description));
        noteIfGivenUp(state, account);
        return result.error();
    }
    store(state, account, value);
    return std::nullopt;
}

std::optional<Error> removeValue(State& state, const QString& account) {
    const auto result =
        Keychain::remove(QString::fromLatin1(KeychainManager::service), account, &state.writes);
    if (!result) {
        keychainLog().error("Deleting the credential of account %s failed: %s", qUtf8Printable(account),
                    qUtf8Printable(result.error().description));
        noteIfGivenUp(state, account);
        return result.error();
    }
    // Caches the absence, so later reads answer nothing without asking the store.
    store(state, account, std::nullopt);
    return std::nullopt;
}

// Hands a write's outcome to the main thread, unless the process is ending.
void report(const QPointer<QObject>& context, const KeychainManager::WriteDone& done,
            std::optional<KeychainFailure> failure) {
    if (!done || !QCoreApplication::instance())
        return;
    // The context is tested on the main thread, where it lives, so it cannot be destroyed between
    // the test and the call.
    MainThread::post([context, done, failure = std::move(failure)] {
        if (context)
            done(failure);
    });
}

} // namespace

// Owners form a stack through m_previous, which is why they must end in reverse order. The state
// is made first, as m_state is declared first.
KeychainManager::Owner::Owner()
    : m_state(std::make_unique<State>()), m_previous(currentOwner.exchange(this)) {
    currentState = m_state.get();
}

KeychainManager::Owner::~Owner() {
    // Calls from now on go to the owner before this one; the work already
    // queued here finishes on this one's state.
    currentOwner = m_previous;
    // Switched before the reset below, so that a new call does not pick up a state that is being
    // taken down.
    currentState = m_previous ? m_previous->m_state.get() : nullptr;
    // Ends the queue, which runs its remaining jobs while the rest of the state still exists.
    m_state.reset();
}

std::optional<QString> KeychainManager::account(APIProvider provider) {
    return text(ProviderTraits::of(provider).credentialAccount);
}

std::optional<QString> KeychainManager::addressAccount(APIProvider provider) {
    return text(ProviderTraits::of(provider).addressAccount);
}

std::optional<QString> KeychainManager::read(const QString& account) {
    return readValue(current(), account);
}

bool KeychainManager::save(const QString& value, const QString& account) {
    return !saveValue(current(), value, account);
}

bool KeychainManager::remove(const QString& account) {
    return !removeValue(current(), account);
}

std::optional<std::optional<QString>> KeychainManager::cached(const QString& account) {
    return cachedValue(current(), account);
}

void KeychainManager::readInBackground(const QString& account, QObject* context,
                                       std::function<void(std::optional<QString>)> done) {
    // Taken on the calling thread, not in the job, so the work stays with the owner current at the
    // time of the request even if another is made before it runs.
    State& state = current();
    state.queue.async([&state, account, context = QPointer<QObject>(context), done = std::move(done)] {
        auto value = state.skipReads ? std::nullopt : readValue(state, account);
        // The queue drains as its owner ends, maybe with no main loop left to answer on.
        if (!QCoreApplication::instance())
            return;
        MainThread::post([context, done, value = std::move(value)] {
            if (context)
                done(value);
        });
    });
}

void KeychainManager::saveInBackground(const QString& value, const QString& account, QObject* context,
                                       WriteDone done) {
    State& state = current();
    state.queue.async([&state, value, account, context = QPointer<QObject>(context), done = std::move(done)] {
        const auto error = saveValue(state, value, account);
        report(context, done,
               error ? std::optional(KeychainFailure::of(account, KeychainFailure::Operation::save, *error))
                     : std::nullopt);
    });
}

void KeychainManager::removeInBackground(const QString& account, QObject* context, WriteDone done) {
    State& state = current();
    state.queue.async([&state, account, context = QPointer<QObject>(context), done = std::move(done)] {
        // Looked up before the removal, which overwrites the entry when it succeeds, and inside
        // the job, so that saves queued earlier have already updated the cache.
        const auto before = cachedValue(state, account);
        // True only for a cached absence. With no entry, or with a cached text, a secret may still
        // be stored and a failure is reported.
        const bool knownMissing = before && !before->has_value();
        const auto error = removeValue(state, account);
        report(context, done,
               error && !knownMissing
                   ? std::optional(KeychainFailure::of(account, KeychainFailure::Operation::remove, *error))
                   : std::nullopt);
    });
}

QStringList KeychainManager::Owner::finishBeforeQuit(std::chrono::milliseconds writeLimit) {
    State& state = *m_state;
    // Set before the cancel, so that the job following a cancelled read already sees it.
    state.skipReads = true;
    state.reads.cancel();
    auto reached = std::make_shared<std::promise<void>>();
    auto drained = reached->get_future();
    // The queue is serial, so this marker runs only once everything queued before it has ended.
    state.queue.async([reached] { reached->set_value(); });
    // The limit is an upper bound: with 3000 ms allowed and a queue done after 200 ms, the wait
    // takes 200 ms and no write is cancelled.
    if (drained.wait_for(writeLimit) != std::future_status::ready) {
        keychainLog().error("The Secret Service did not answer within %lld ms; the keychain's pending work is given up",
                    static_cast<long long>(writeLimit.count()));
        state.writes.cancel();
        // Every call now ends at once.
        drained.wait();
    }
    // Renewed only once the queue is drained; any earlier, a write meant to be given up could
    // start waiting on the store again.
    state.reads.renew();
    state.writes.renew();
    state.skipReads = false;
    std::lock_guard lock(state.givenUpMutex);
    // Leaves an empty list behind, so a second call does not name the same accounts again.
    return std::exchange(state.givenUp, {});
}

QString KeychainManager::secretName(const QString& account) {
    for (const auto provider : APIProviders::allCases) {
        // A provider without an account gives an empty optional, which equals no string, so it is
        // passed over. An account that matches no provider is returned as its own name.
        if (KeychainManager::account(provider) == account)
            return QString::fromLatin1(ProviderTraits::of(provider).credentialName);
        if (addressAccount(provider) == account)
            return QStringLiteral("user name and password of the %1 address").arg(APIProviders::rawValue(provider));
    }
    return account;
}
