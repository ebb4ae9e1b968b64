/*
 * Runs queries and event subscriptions over one PulseAudio context. A query takes the lock, lets
 * connection() reuse or make the context, starts an operation whose callback fills a local answer
 * on the loop's thread, and waits for it to end. When the context becomes ready, stateChanged()
 * sends the joined event mask and notifies the subscribers. Waiting frees the lock, so m_context
 * may be replaced meanwhile; connection() and query() therefore hold a reference of their own
 * across the wait.
 */
#include "PulseAudioContext.h"

#include "PulseAudioWait.h"
#include "SharedInstance.h"

#include <pulse/pulseaudio.h>

namespace {

// A missing list or key gives a null QString, so callers need no check of their own.
QString proplistText(const pa_proplist* properties, const char* key) {
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// The server this process is told to use; a change means the session's server moved.
QByteArray configuredServer() {
    return qgetenv("PULSE_SERVER");
}

// PulseAudio calls this with the sink and then once more with a null info to mark the end, which
// must not overwrite the result. The strings belong to the library and last only for the call,
// hence the copies.
void receiveSink(pa_context*, const pa_sink_info* info, int, void* data) {
    if (info)
        *static_cast<std::optional<PulseAudioContext::Device>*>(data) = PulseAudioContext::Device{
            QString::fromUtf8(info->name), QString::fromUtf8(info->monitor_source_name),
            double(info->sample_spec.rate), info->sample_spec.channels, info->state == PA_SINK_RUNNING};
}

} // namespace

PulseAudioContext::Lock::Lock(const PulseAudioContext& context) : m_mainloop(context.m_mainloop) {
    pa_threaded_mainloop_lock(m_mainloop);
}

PulseAudioContext::Lock::~Lock() {
    pa_threaded_mainloop_unlock(m_mainloop);
}

// The source loses its owner, so just one of the two objects unsubscribes the id.
PulseAudioContext::Subscription::Subscription(Subscription&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)), m_id(other.m_id) {}

PulseAudioContext::Subscription& PulseAudioContext::Subscription::operator=(Subscription&& other) noexcept {
    // Without this check, moving an object onto itself would end the subscription it should keep.
    if (this != &other) {
        if (m_owner)
            m_owner->unsubscribe(m_id);
        m_owner = std::exchange(other.m_owner, nullptr);
        m_id = other.m_id;
    }
    return *this;
}

PulseAudioContext::Subscription::~Subscription() {
    if (m_owner)
        m_owner->unsubscribe(m_id);
}

PulseAudioContext::PulseAudioContext(const QString& clientName, std::chrono::milliseconds timeout)
    : m_clientName(clientName), m_timeout(timeout), m_mainloop(pa_threaded_mainloop_new()) {
    // Without a loop nothing can work; failing here loudly beats a null check at every use.
    if (!m_mainloop || pa_threaded_mainloop_start(m_mainloop) < 0)
        qFatal("Could not start the sound server loop");
}

PulseAudioContext::~PulseAudioContext() {
    // Stopping joins the loop's thread, so no callback can run during the cleanup that follows and
    // no lock is needed for it. The caller must not hold the lock here, or the thread could never
    // finish.
    pa_threaded_mainloop_stop(m_mainloop);
    releaseConnection();
    pa_threaded_mainloop_free(m_mainloop);
}

PulseAudioContext& PulseAudioContext::shared() {
    return SharedInstance<PulseAudioContext>::get("PulseAudioContext");
}

void PulseAudioContext::releaseConnection() {
    if (!m_context)
        return;
    // A stream may keep the old context alive after this object lets go of it. Its later state
    // changes and events must not reach the callbacks, where they would be taken for those of the
    // current connection.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    // Streams still on it hold their own reference and keep it until they close.
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
        pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
    // Cleared so that a failure of the next attempt does not count as the loss of an established
    // connection.
    m_wasReady = false;
}

void PulseAudioContext::stateChanged(pa_context* context, void* data) {
    auto* self = static_cast<PulseAudioContext*>(data);
    const auto state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        self->m_wasReady = true;
        // A new context starts without any event subscription, so the mask is sent again after
        // every reconnect. It goes out before the handlers are told, so changes after their
        // refresh are reported.
        self->sendSubscriptionMask();
        self->notifySubscribers();
    } else if (!PA_CONTEXT_IS_GOOD(state) && self->m_wasReady) {
        // Only a connection that was made counts as lost; a failed attempt tells
        // its caller, and telling subscribers would let them retry in a loop.
        self->m_wasReady = false;
        self->notifySubscribers();
    }
    // Failures wake the waiters too, so connection() learns of a refusal without sitting out the
    // timeout.
    PulseAudioWait::wake(self->m_mainloop);
}

Result<pa_context*> PulseAudioContext::connection() {
    const QByteArray server = configuredServer();
    if (m_context) {
        const auto state = pa_context_get_state(m_context);
        // A working connection is also given up when PULSE_SERVER no longer matches the value it
        // was made with. One that is still connecting counts as good, so a call after a timed-out
        // attempt goes on waiting for the same context.
        if (!PA_CONTEXT_IS_GOOD(state) || server != m_server)
            releaseConnection();
    }
    if (!m_context) {
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), m_clientName.toUtf8().constData());
        if (!m_context)
            return Error{PulseAudioWait::errorDomain, PA_ERR_INTERNAL, QStringLiteral("Could not create the sound server context")};
        m_server = server;
        pa_context_set_state_callback(m_context, stateChanged, this);
        // The event's low bits hold the facility and higher bits the kind of change. A changed
        // source arrives as 0x11: the facility mask leaves 1, and 1u << 1 gives 2, the bit of
        // PA_SUBSCRIPTION_MASK_SOURCE.
        pa_context_set_subscribe_callback(
            m_context,
            [](pa_context*, pa_subscription_event_type_t event, uint32_t, void* self) {
                // Each facility's mask bit is 1 shifted by the facility's number.
                static_cast<PulseAudioContext*>(self)->notifySubscribers(
                    1u << (event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK));
            },
            this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return PulseAudioWait::errorOf(m_context, QStringLiteral("Could not connect to the sound server"));
    }
    pa_context* context = m_context;
    // The lock is free while we wait, and another caller may let this connection
    // go meanwhile (the server moved): our own reference keeps it valid until we
    // have seen how it ended.
    pa_context_ref(context);
    auto ready = wait().until(
        context, [context] { return pa_context_get_state(context) == PA_CONTEXT_READY; },
        QStringLiteral("Could not connect to the sound server"));
    // Compared before our reference is dropped: while we hold it, no new context can appear at the
    // same address and pass for this one.
    const bool replaced = context != m_context;
    pa_context_unref(context);
    if (!ready)
        return ready.error();
    if (replaced)
        return Error{PulseAudioWait::errorDomain, PA_ERR_CONNECTIONTERMINATED,
                     QStringLiteral("Could not connect to the sound server: it moved while connecting")};
    return context;
}

PulseAudioWait PulseAudioContext::wait() const {
    return PulseAudioWait(m_mainloop, m_timeout);
}

// Runs `ask` to start an operation that writes into the answer, and retries once if an established
// connection turns out to be dead. On attempt 0 the wait fails with the context lost, so attempt 1
// has connection() build a new one; a second failure is returned.
template <class Answer, class Ask>
Result<Answer> PulseAudioContext::query(Ask ask) {
    Lock lock(*this);
    // A connection lost a moment ago may not be noticed yet: one fresh attempt.
    for (int attempt = 0;; ++attempt) {
        // Read before connection(), which may replace the context and reset the flag. A connection
        // made just for this query gets no retry.
        const bool wasConnected = m_context && m_wasReady;
        auto context = connection();
        if (!context)
            return context.error();
        // Made anew for each attempt, so entries received before a loss do not appear twice in a
        // list.
        Answer answer{};
        // Kept valid while we wait, should another caller let the connection go.
        pa_context_ref(context.value());
        auto done = wait().forOperation(context.value(), ask(context.value(), &answer));
        // The state has to be read before the unref, which may free the context.
        const bool lost = !PA_CONTEXT_IS_GOOD(pa_context_get_state(context.value()));
        pa_context_unref(context.value());
        if (done)
            return answer;
        if (!(lost && wasConnected && attempt == 0))
            return done.error();
    }
}

Result<PulseAudioContext::Defaults> PulseAudioContext::defaults() {
    return query<Defaults>([](pa_context* context, Defaults* defaults) {
        return pa_context_get_server_info(
            context,
            [](pa_context*, const pa_server_info* info, void* data) {
                // Without an info the defaults stay empty. Either name may be null when the server
                // has no such default.
                if (info)
                    *static_cast<Defaults*>(data) = {
                        QString::fromUtf8(info->default_sink_name ? info->default_sink_name : ""),
                        QString::fromUtf8(info->default_source_name ? info->default_source_name : "")};
            },
            defaults);
    });
}

Result<PulseAudioContext::Device> PulseAudioContext::sink(const QString& name) {
    // The lambda owns the UTF-8 bytes, so they stay valid for a second attempt as well.
    auto device = query<std::optional<Device>>(
        [name = name.toUtf8()](pa_context* context, std::optional<Device>* device) {
            return pa_context_get_sink_info_by_name(context, name.constData(), receiveSink, device);
        });
    if (!device)
        return device.error();
    // The query can succeed without finding anything: for an unknown name the callback gets no
    // info and the optional stays empty. That becomes its own error, apart from a failed
    // connection above.
    if (!device.value())
        return Error{PulseAudioWait::errorDomain, PA_ERR_NOENTITY, QStringLiteral("No sink named \"%1\"").arg(name)};
    return *device.value();
}

Result<PulseAudioContext::Device> PulseAudioContext::sink(uint32_t index) {
    auto device = query<std::optional<Device>>(
        [index](pa_context* context, std::optional<Device>* device) {
            return pa_context_get_sink_info_by_index(context, index, receiveSink, device);
        });
    if (!device)
        return device.error();
    if (!device.value())
        return Error{PulseAudioWait::errorDomain, PA_ERR_NOENTITY, QStringLiteral("No sink #%1").arg(index)};
    return *device.value();
}

// Works like sink(name), but leaves monitorSourceName empty and marks the source as a monitor when
// it names a valid sink that it repeats.
Result<PulseAudioContext::Device> PulseAudioContext::source(const QString& name) {
    auto device = query<std::optional<Device>>(
        [name = name.toUtf8()](pa_context* context, std::optional<Device>* device) {
            return pa_context_get_source_info_by_name(
                context, name.constData(),
                [](pa_context*, const pa_source_info* info, int, void* data) {
                    if (info)
                        *static_cast<std::optional<Device>*>(data) =
                            Device{QString::fromUtf8(info->name),    QString(),
                                   double(info->sample_spec.rate),   info->sample_spec.channels,
                                   info->state == PA_SOURCE_RUNNING, info->monitor_of_sink != PA_INVALID_INDEX};
                },
                device);
        });
    if (!device)
        return device.error();
    if (!device.value())
        return Error{PulseAudioWait::errorDomain, PA_ERR_NOENTITY, QStringLiteral("No source named \"%1\"").arg(name)};
    return *device.value();
}

Result<std::vector<PulseAudioContext::SinkInput>> PulseAudioContext::sinkInputs() {
    return query<std::vector<SinkInput>>(
        [](pa_context* context, std::vector<SinkInput>* inputs) {
            return pa_context_get_sink_input_info_list(
                context,
                [](pa_context*, const pa_sink_input_info* info, int, void* data) {
                    // The list ends with a call that carries no info. If that is the only call,
                    // the result is an empty list and not an error.
                    if (!info)
                        return;
                    bool numeric = false;
                    // The process id comes as text from the client: "1234" becomes 1234, while a
                    // missing or non-numeric value leaves numeric false and gives -1.
                    const int pid = proplistText(info->proplist, PA_PROP_APPLICATION_PROCESS_ID).toInt(&numeric);
                    static_cast<std::vector<SinkInput>*>(data)->push_back(
                        {info->index, info->sink, proplistText(info->proplist, PA_PROP_APPLICATION_NAME),
                         proplistText(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY), numeric ? pid : -1});
                },
                inputs);
        });
}

PulseAudioContext::Subscription PulseAudioContext::subscribe(uint32_t mask, std::function<void()> onChange) {
    Lock lock(*this);
    Subscription subscription;
    subscription.m_owner = this;
    // Ids are not reused, so a late unsubscribe cannot remove someone else's handler.
    subscription.m_id = m_nextSubscriber++;
    m_subscribers.push_back({subscription.m_id, mask, std::move(onChange)});
    sendSubscriptionMask();
    return subscription;
}

// Handlers run under the same lock, so once this returns the removed one is not running and will
// not be called again. Calling it from inside a handler would erase the list element that
// notifySubscribers() is standing on.
void PulseAudioContext::unsubscribe(uint64_t id) {
    Lock lock(*this);
    m_subscribers.remove_if([id](const Subscriber& subscriber) { return subscriber.id == id; });
    sendSubscriptionMask();
}

void PulseAudioContext::sendSubscriptionMask() {
    // Nothing is lost by returning here, since stateChanged() sends the mask once the context is
    // ready.
    if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return;
    uint32_t mask = 0;
    // The server keeps one mask per client and each request replaces it, so the union is sent.
    // Masks 1 and 2 give 3; when the second subscriber leaves, 1 is sent, and with none left 0
    // stops the events.
    for (const auto& subscriber : m_subscribers)
        mask |= subscriber.mask;
    // Nobody waits for the answer: a refusal shows as events that never come.
    if (auto* operation = pa_context_subscribe(m_context, pa_subscription_mask_t(mask), nullptr, nullptr))
        pa_operation_unref(operation);
}

void PulseAudioContext::notifySubscribers(uint32_t facilities) {
    for (const auto& subscriber : m_subscribers) {
        // The default argument has all bits set, so a connection change reaches every subscriber
        // whose mask is not zero.
        if (!(subscriber.mask & facilities))
            continue;
        // The caller is PulseAudio's C code, which an exception must not unwind through. Catching
        // per handler also lets the remaining subscribers hear of the event.
        try {
            subscriber.onChange();
        } catch (...) {
        }
    }
}
