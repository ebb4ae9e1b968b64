#include "Keychain.h"

// glib uses "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QFileInfo>

#include <mutex>

namespace {

constexpr auto domain = "Keychain";

const SecretSchema* genericPasswordSchema() {
    // DONT_MATCH_NAME: items are identified by service and account alone, so an
    // item written by another client with the same pair is still found.
    static const SecretSchema schema = {
        "com.tolvenhardt.BrindleQuorum.GenericPassword",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// glib would otherwise try to autolaunch a bus, which can hang on a headless machine.
std::optional<Error> missingSessionBus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    const auto runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return std::nullopt;
    return Error{domain, 1, QStringLiteral("The Secret Service cannot be reached: there is no D-Bus session bus.")};
}

Error failure(GError* error) {
    Error result{domain, 2, QStringLiteral("The Secret Service is unavailable: %1")
                               .arg(error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error"))};
    if (error)
        g_error_free(error);
    return result;
}

} // namespace

namespace Keychain {

struct Cancellation::Private {
    mutable std::mutex mutex;
    GCancellable* cancellable = g_cancellable_new(); // guarded by mutex; replaced by renew()

    ~Private() { g_object_unref(cancellable); }
};

Cancellation::Cancellation() : d(std::make_unique<Private>()) {}

Cancellation::~Cancellation() = default;

void Cancellation::cancel() {
    std::lock_guard lock(d->mutex);
    g_cancellable_cancel(d->cancellable);
}

bool Cancellation::isCancelled() const {
    std::lock_guard lock(d->mutex);
    return g_cancellable_is_cancelled(d->cancellable);
}

void Cancellation::renew() {
    std::lock_guard lock(d->mutex);
    if (!g_cancellable_is_cancelled(d->cancellable))
        return;
    g_object_unref(d->cancellable);
    d->cancellable = g_cancellable_new();
}

} // namespace Keychain

namespace {

// The cancellable a call runs with, held for the call's length; none without a Cancellation.
class CallCancellable {
public:
    explicit CallCancellable(const Keychain::Cancellation* cancellation) {
        if (!cancellation)
            return;
        std::lock_guard lock(cancellation->d->mutex);
        m_cancellable = G_CANCELLABLE(g_object_ref(cancellation->d->cancellable));
    }
    ~CallCancellable() {
        if (m_cancellable)
            g_object_unref(m_cancellable);
    }
    CallCancellable(const CallCancellable&) = delete;
    CallCancellable& operator=(const CallCancellable&) = delete;

    GCancellable* get() const { return m_cancellable; }

private:
    GCancellable* m_cancellable = nullptr;
};

} // namespace

namespace Keychain {

Result<std::optional<QByteArray>> read(const QString& service, const QString& account,
                                       const Cancellation* cancellation) {
    if (auto error = missingSessionBus())
        return *error;
    const CallCancellable cancellable(cancellation);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(genericPasswordSchema(), cancellable.get(), &error, "service",
                                                            service.toUtf8().constData(), "account",
                                                            account.toUtf8().constData(), nullptr);
    if (error)
        return failure(error);
    if (!value)
        return std::optional<QByteArray>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray data(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return std::optional<QByteArray>(std::move(data));
}

Result<void> add(const QString& service, const QString& account, const QByteArray& value,
                 const Cancellation* cancellation) {
    if (auto error = missingSessionBus())
        return *error;
    const CallCancellable cancellable(cancellation);
    SecretValue* secret = secret_value_new(value.constData(), value.size(), "text/plain");
    GError* error = nullptr;
    const QByteArray label = (service + QStringLiteral(" ") + account).toUtf8();
    secret_password_store_binary_sync(genericPasswordSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret,
                                      cancellable.get(), &error, "service", service.toUtf8().constData(), "account",
                                      account.toUtf8().constData(), nullptr);
    secret_value_unref(secret);
    if (error)
        return failure(error);
    return Result<void>::success();
}

Result<void> remove(const QString& service, const QString& account, const Cancellation* cancellation) {
    if (auto error = missingSessionBus())
        return *error;
    const CallCancellable cancellable(cancellation);
    GError* error = nullptr;
    secret_password_clear_sync(genericPasswordSchema(), cancellable.get(), &error, "service", service.toUtf8().constData(),
                               "account", account.toUtf8().constData(), nullptr);
    if (error)
        return failure(error);
    return Result<void>::success();
}

} // namespace Keychain
