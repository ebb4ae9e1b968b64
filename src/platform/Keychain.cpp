/*
 * Reads, stores and deletes secrets through libsecret's blocking calls. Each operation first
 * checks that a session bus can be found, then takes its own reference to the caller's current
 * GCancellable, makes the call and turns a GError into an Error whose code is a Cause. The only
 * state calls can share is the cancellable inside a Cancellation, which its mutex guards. Removal
 * needs a second query, because clearing alone does not tell that a locked item was left behind.
 */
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

// The schema is static because the pointer handed out must stay valid after the return. The entry
// with a null name ends the attribute list.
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
    // A set address is taken as it is. Otherwise the default socket must exist: with
    // XDG_RUNTIME_DIR=/run/user/1000 that is /run/user/1000/bus. Only its presence is checked; a
    // bus that does not answer shows up later as the call's own error.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    const auto runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return std::nullopt;
    return Error{domain, int(Keychain::Cause::noSessionBus),
                 QStringLiteral("The Secret Service cannot be reached: there is no D-Bus session bus.")};
}

// Sorts a libsecret or GIO error into a Cause. Whatever matches neither the locked error nor the
// table becomes failed, including G_IO_ERROR_CANCELLED from a cancelled call.
Keychain::Cause causeOf(const GError* error) {
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        return Keychain::Cause::locked;
    // The bus has no one to take the call, and cannot start anyone.
    static const std::pair<GQuark, int> missingService[] = {
        {G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN},       {G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER},
        {G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED},     {G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED},
        {G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND}, {G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_FAILED},
        {G_IO_ERROR, G_IO_ERROR_NOT_FOUND},                  {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED},
    };
    // A GError code has meaning only together with its domain, so both are compared. Inside the
    // loop, domain is the GLib quark and hides the string constant of that name.
    for (const auto& [domain, code] : missingService) {
        if (g_error_matches(error, domain, code))
            return Keychain::Cause::noService;
    }
    return Keychain::Cause::failed;
}

// Takes ownership of the error and frees it, so callers must not touch it afterwards. The message
// is copied into the result before that. A null error gives the cause failed and the text "unknown
// error".
Error failure(GError* error) {
    Error result{domain, int(error ? causeOf(error) : Keychain::Cause::failed),
                 QStringLiteral("The Secret Service is unavailable: %1")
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

// The lock keeps renew() from releasing the cancellable while it is being cancelled. Calls that
// hold a reference to this same object see the cancellation.
void Cancellation::cancel() {
    std::lock_guard lock(d->mutex);
    g_cancellable_cancel(d->cancellable);
}

bool Cancellation::isCancelled() const {
    std::lock_guard lock(d->mutex);
    return g_cancellable_is_cancelled(d->cancellable);
}

// Swaps in a fresh object instead of resetting the old one: a running call may still hold the old
// one and must go on seeing it cancelled. If nothing was cancelled the object stays, so a later
// cancel() still reaches the calls already running.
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
    // Takes the reference under the mutex, so renew() cannot free the object between reading the
    // pointer and referencing it. After that the call keeps its object even if the Cancellation
    // renews or is destroyed.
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
    // A copy would release the same reference twice.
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
    // The attribute names and values form a list ended by nullptr. The temporary UTF-8 arrays live
    // until the end of the full expression, which is long enough for a synchronous call.
    SecretValue* value = secret_password_lookup_binary_sync(genericPasswordSchema(), cancellable.get(), &error, "service",
                                                            service.toUtf8().constData(), "account",
                                                            account.toUtf8().constData(), nullptr);
    if (error)
        return failure(error);
    // No value and no error means there is no such item. An item that exists but is empty returns
    // a filled optional holding zero bytes, so callers can tell the two apart.
    if (!value)
        return std::optional<QByteArray>();
    gsize length = 0;
    // The bytes belong to the SecretValue, so they are copied before it is released. The explicit
    // length keeps zero bytes inside the secret.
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
    // The size is passed along, so a value with embedded zero bytes is stored whole.
    SecretValue* secret = secret_value_new(value.constData(), value.size(), "text/plain");
    GError* error = nullptr;
    // The label is the item's display name; lookups go by the two attributes instead.
    const QByteArray label = (service + QStringLiteral(" ") + account).toUtf8();
    secret_password_store_binary_sync(genericPasswordSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret,
                                      cancellable.get(), &error, "service", service.toUtf8().constData(), "account",
                                      account.toUtf8().constData(), nullptr);
    // Released before the error check, so both outcomes drop this reference.
    secret_value_unref(secret);
    if (error)
        return failure(error);
    return Result<void>::success();
}

Result<void> remove(const QString& service, const QString& account, const Cancellation* cancellation) {
    if (auto error = missingSessionBus())
        return *error;
    const CallCancellable cancellable(cancellation);
    // Kept in named variables because the attribute table further down stores bare pointers into
    // them.
    const QByteArray serviceName = service.toUtf8();
    const QByteArray accountName = account.toUtf8();
    GError* error = nullptr;
    // The boolean result is ignored: it is false without an error when nothing was removed, which
    // counts as success here.
    secret_password_clear_sync(genericPasswordSchema(), cancellable.get(), &error, "service", serviceName.constData(),
                               "account", accountName.constData(), nullptr);
    if (error)
        return failure(error);
    // An item whose collection stays locked is skipped without an error: look
    // for what is left locked, without asking to unlock it. An unlocked item
    // left is another client's later write, which stands.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    // The table has no destroy functions, so it neither copies nor frees its keys and values.
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(serviceName.constData()));
    g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(accountName.constData()));
    // The error pointer is null again at this point, as GLib requires, since the earlier failure
    // has already returned. SECRET_SEARCH_ALL asks for every match rather than just the first.
    GList* left = secret_service_search_sync(nullptr, genericPasswordSchema(), attributes, SECRET_SEARCH_ALL,
                                             cancellable.get(), &error);
    g_hash_table_unref(attributes);
    if (error)
        return failure(error);
    bool lockedLeft = false;
    for (GList* item = left; item; item = item->next)
        lockedLeft = lockedLeft || secret_item_get_locked(SECRET_ITEM(item->data));
    // Each list element carries a reference of its own, so the items are released along with the
    // list.
    g_list_free_full(left, g_object_unref);
    if (lockedLeft)
        return Error{domain, int(Cause::locked),
                     QStringLiteral("The Secret Service kept the item: its collection is locked.")};
    return Result<void>::success();
}

} // namespace Keychain
