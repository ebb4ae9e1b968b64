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

namespace {

// Nothing for an item known not to exist.
using CachedValue = std::optional<QString>;

struct Cache {
    std::mutex mutex;
    QHash<QString, CachedValue> entries; // guarded by mutex
};

Cache& cache() {
    static Cache instance;
    return instance;
}

void store(const QString& account, CachedValue value) {
    std::lock_guard lock(cache().mutex);
    cache().entries.insert(account, std::move(value));
}

const Log& log() {
    static const Log instance(QStringLiteral("Keychain"));
    return instance;
}

// What the quit gives up: reads at once, saves and deletes after their time.
struct Quitting {
    Keychain::Cancellation reads;
    Keychain::Cancellation writes;
    std::atomic<bool> skipReads{false};
    std::mutex mutex;
    QStringList givenUp; // guarded by mutex
};

Quitting& quitting() {
    static Quitting instance;
    return instance;
}

// A write that failed because the quit gave it up is remembered for the user.
void noteIfGivenUp(const QString& account) {
    if (!quitting().writes.isCancelled())
        return;
    std::lock_guard lock(quitting().mutex);
    if (!quitting().givenUp.contains(account))
        quitting().givenUp.append(account);
}

SerialQueue& keychainQueue() {
    // The queue finishes its work when the process ends, and that work uses the
    // cache and the log: made first, they are destroyed after it.
    cache();
    log();
    quitting();
    static SerialQueue queue("com.brindlequorum.keychain");
    return queue;
}

} // namespace

namespace {

std::optional<QString> text(const char* value) {
    return value ? std::optional(QString::fromLatin1(value)) : std::nullopt;
}

} // namespace

std::optional<QString> KeychainManager::account(APIProvider provider) {
    return text(ProviderTraits::of(provider).credentialAccount);
}

std::optional<QString> KeychainManager::addressAccount(APIProvider provider) {
    return text(ProviderTraits::of(provider).addressAccount);
}

std::optional<QString> KeychainManager::read(const QString& account) {
    {
        std::lock_guard lock(cache().mutex);
        const auto cached = cache().entries.constFind(account);
        if (cached != cache().entries.constEnd())
            return *cached;
    }
    const auto result = Keychain::read(QString::fromLatin1(service), account, &quitting().reads);
    if (!result) {
        log().error("Reading the credential of account %s failed: %s", qUtf8Printable(account),
                    qUtf8Printable(result.error().description));
        return std::nullopt;
    }
    if (!result.value()) {
        store(account, std::nullopt);
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*result.value());
    if (decoder.hasError()) {
        log().error("The credential of account %s is not UTF-8 text", qUtf8Printable(account));
        return std::nullopt;
    }
    store(account, text);
    return text;
}

namespace {

std::optional<Error> saveValue(const QString& value, const QString& account) {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray data = encoder.encode(value);
    if (encoder.hasError()) {
        log().error("The credential for account %s cannot be encoded as UTF-8", qUtf8Printable(account));
        return Error{QStringLiteral("Keychain"), int(Keychain::Cause::failed),
                     QStringLiteral("The value is not valid text.")};
    }
    const QString service = QString::fromLatin1(KeychainManager::service);
    // Replace by service and account only, whatever the old item holds.
    Keychain::remove(service, account, &quitting().writes);
    const auto result = Keychain::add(service, account, data, &quitting().writes);
    if (!result) {
        log().error("Saving the credential of account %s failed: %s", qUtf8Printable(account),
                    qUtf8Printable(result.error().description));
        noteIfGivenUp(account);
        return result.error();
    }
    store(account, value);
    return std::nullopt;
}

std::optional<Error> removeValue(const QString& account) {
    const auto result = Keychain::remove(QString::fromLatin1(KeychainManager::service), account, &quitting().writes);
    if (!result) {
        log().error("Deleting the credential of account %s failed: %s", qUtf8Printable(account),
                    qUtf8Printable(result.error().description));
        noteIfGivenUp(account);
        return result.error();
    }
    store(account, std::nullopt);
    return std::nullopt;
}

// Hands a write's outcome to the main thread, unless the process is ending.
void report(const QPointer<QObject>& context, const KeychainManager::WriteDone& done,
            std::optional<KeychainFailure> failure) {
    if (!done || !QCoreApplication::instance())
        return;
    MainThread::post([context, done, failure = std::move(failure)] {
        if (context)
            done(failure);
    });
}

} // namespace

bool KeychainManager::save(const QString& value, const QString& account) {
    return !saveValue(value, account);
}

bool KeychainManager::remove(const QString& account) {
    return !removeValue(account);
}

std::optional<std::optional<QString>> KeychainManager::cached(const QString& account) {
    std::lock_guard lock(cache().mutex);
    const auto entry = cache().entries.constFind(account);
    if (entry == cache().entries.constEnd())
        return std::nullopt;
    return *entry;
}

void KeychainManager::readInBackground(const QString& account, QObject* context,
                                       std::function<void(std::optional<QString>)> done) {
    keychainQueue().async([account, context = QPointer<QObject>(context), done = std::move(done)] {
        auto value = quitting().skipReads ? std::nullopt : read(account);
        // The queue drains at exit, when there is no main loop left to answer on.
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
    keychainQueue().async([value, account, context = QPointer<QObject>(context), done = std::move(done)] {
        const auto error = saveValue(value, account);
        report(context, done,
               error ? std::optional(KeychainFailure::of(account, KeychainFailure::Operation::save, *error))
                     : std::nullopt);
    });
}

void KeychainManager::removeInBackground(const QString& account, QObject* context, WriteDone done) {
    keychainQueue().async([account, context = QPointer<QObject>(context), done = std::move(done)] {
        const auto before = cached(account);
        const bool knownMissing = before && !before->has_value();
        const auto error = removeValue(account);
        report(context, done,
               error && !knownMissing
                   ? std::optional(KeychainFailure::of(account, KeychainFailure::Operation::remove, *error))
                   : std::nullopt);
    });
}

QStringList KeychainManager::finishBeforeQuit(std::chrono::milliseconds writeLimit) {
    Quitting& state = quitting();
    state.skipReads = true;
    state.reads.cancel();
    auto reached = std::make_shared<std::promise<void>>();
    auto drained = reached->get_future();
    keychainQueue().async([reached] { reached->set_value(); });
    if (drained.wait_for(writeLimit) != std::future_status::ready) {
        log().error("The Secret Service did not answer within %lld ms; the keychain's pending work is given up",
                    static_cast<long long>(writeLimit.count()));
        state.writes.cancel();
        // Every call now ends at once.
        drained.wait();
    }
    state.reads.renew();
    state.writes.renew();
    state.skipReads = false;
    std::lock_guard lock(state.mutex);
    return std::exchange(state.givenUp, {});
}

QString KeychainManager::secretName(const QString& account) {
    for (const auto provider : APIProviders::allCases) {
        if (KeychainManager::account(provider) == account)
            return QString::fromLatin1(ProviderTraits::of(provider).credentialName);
        if (addressAccount(provider) == account)
            return QStringLiteral("user name and password of the %1 address").arg(APIProviders::rawValue(provider));
    }
    return account;
}
