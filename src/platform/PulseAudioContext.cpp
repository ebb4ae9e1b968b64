#include "PulseAudioContext.h"

#include <pulse/pulseaudio.h>

namespace {

const QString domain = QStringLiteral("PulseAudio");

void signalLoop(pa_threaded_mainloop* mainloop) {
    pa_threaded_mainloop_signal(mainloop, 0);
}

struct ServerQuery {
    pa_threaded_mainloop* mainloop;
    PulseAudioContext::Defaults defaults;
};

struct DeviceQuery {
    pa_threaded_mainloop* mainloop;
    std::optional<PulseAudioContext::Device> device;
};

struct SinkInputQuery {
    pa_threaded_mainloop* mainloop;
    std::vector<PulseAudioContext::SinkInput> inputs;
};

void receiveSink(pa_context*, const pa_sink_info* info, int, void* data) {
    auto* query = static_cast<DeviceQuery*>(data);
    if (info)
        query->device = PulseAudioContext::Device{
            QString::fromUtf8(info->name), QString::fromUtf8(info->monitor_source_name),
            double(info->sample_spec.rate), info->sample_spec.channels, info->state == PA_SINK_RUNNING};
    signalLoop(query->mainloop);
}

QString property(const pa_proplist* properties, const char* key) {
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

PulseAudioContext::Lock::Lock(const PulseAudioContext& context) : m_mainloop(context.m_mainloop) {
    pa_threaded_mainloop_lock(m_mainloop);
}

PulseAudioContext::Lock::~Lock() {
    pa_threaded_mainloop_unlock(m_mainloop);
}

Result<std::unique_ptr<PulseAudioContext>> PulseAudioContext::connect(const QString& clientName) {
    std::unique_ptr<PulseAudioContext> self(new PulseAudioContext);
    self->m_mainloop = pa_threaded_mainloop_new();
    if (!self->m_mainloop)
        return Error{domain, PA_ERR_INTERNAL, QStringLiteral("Could not create the sound server loop")};
    self->m_context =
        pa_context_new(pa_threaded_mainloop_get_api(self->m_mainloop), clientName.toUtf8().constData());
    if (!self->m_context)
        return Error{domain, PA_ERR_INTERNAL, QStringLiteral("Could not create the sound server context")};
    pa_context_set_state_callback(
        self->m_context,
        [](pa_context*, void* loop) { signalLoop(static_cast<pa_threaded_mainloop*>(loop)); },
        self->m_mainloop);
    if (pa_context_connect(self->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return self->lastError(QStringLiteral("Could not connect to the sound server"));
    if (pa_threaded_mainloop_start(self->m_mainloop) < 0)
        return Error{domain, PA_ERR_INTERNAL, QStringLiteral("Could not start the sound server loop")};

    Lock lock(*self);
    for (;;) {
        const auto state = pa_context_get_state(self->m_context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            return self->lastError(QStringLiteral("Could not connect to the sound server"));
        pa_threaded_mainloop_wait(self->m_mainloop);
    }
    return self;
}

PulseAudioContext::~PulseAudioContext() {
    if (m_mainloop)
        pa_threaded_mainloop_stop(m_mainloop);
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_mainloop)
        pa_threaded_mainloop_free(m_mainloop);
}

bool PulseAudioContext::isGood() const {
    return PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
}

Error PulseAudioContext::lastError(const QString& what) const {
    const int code = pa_context_errno(m_context);
    return Error{domain, code, what + QStringLiteral(": ") + QString::fromUtf8(pa_strerror(code))};
}

Result<void> PulseAudioContext::waitForOperation(pa_operation* operation) {
    if (!operation)
        return lastError(QStringLiteral("The sound server refused the request"));
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING && isGood())
        pa_threaded_mainloop_wait(m_mainloop);
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    if (!done || !isGood())
        return lastError(QStringLiteral("The sound server did not answer"));
    return {};
}

Result<PulseAudioContext::Defaults> PulseAudioContext::defaults() {
    ServerQuery query{m_mainloop, {}};
    Lock lock(*this);
    auto done = waitForOperation(pa_context_get_server_info(
        m_context,
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* query = static_cast<ServerQuery*>(data);
            if (info)
                query->defaults = {
                    QString::fromUtf8(info->default_sink_name ? info->default_sink_name : ""),
                    QString::fromUtf8(info->default_source_name ? info->default_source_name : "")};
            signalLoop(query->mainloop);
        },
        &query));
    if (!done)
        return done.error();
    return query.defaults;
}

Result<PulseAudioContext::Device> PulseAudioContext::sink(const QString& name) {
    DeviceQuery query{m_mainloop, {}};
    Lock lock(*this);
    auto done = waitForOperation(
        pa_context_get_sink_info_by_name(m_context, name.toUtf8().constData(), receiveSink, &query));
    if (!done)
        return done.error();
    if (!query.device)
        return Error{domain, PA_ERR_NOENTITY, QStringLiteral("No sink named \"%1\"").arg(name)};
    return *query.device;
}

Result<PulseAudioContext::Device> PulseAudioContext::sink(uint32_t index) {
    DeviceQuery query{m_mainloop, {}};
    Lock lock(*this);
    auto done = waitForOperation(pa_context_get_sink_info_by_index(m_context, index, receiveSink, &query));
    if (!done)
        return done.error();
    if (!query.device)
        return Error{domain, PA_ERR_NOENTITY, QStringLiteral("No sink #%1").arg(index)};
    return *query.device;
}

Result<PulseAudioContext::Device> PulseAudioContext::source(const QString& name) {
    DeviceQuery query{m_mainloop, {}};
    Lock lock(*this);
    auto done = waitForOperation(pa_context_get_source_info_by_name(
        m_context, name.toUtf8().constData(),
        [](pa_context*, const pa_source_info* info, int, void* data) {
            auto* query = static_cast<DeviceQuery*>(data);
            if (info)
                query->device =
                    Device{QString::fromUtf8(info->name),    QString(),
                           double(info->sample_spec.rate),   info->sample_spec.channels,
                           info->state == PA_SOURCE_RUNNING, info->monitor_of_sink != PA_INVALID_INDEX};
            signalLoop(query->mainloop);
        },
        &query));
    if (!done)
        return done.error();
    if (!query.device)
        return Error{domain, PA_ERR_NOENTITY, QStringLiteral("No source named \"%1\"").arg(name)};
    return *query.device;
}

Result<std::vector<PulseAudioContext::SinkInput>> PulseAudioContext::sinkInputs() {
    SinkInputQuery query{m_mainloop, {}};
    Lock lock(*this);
    auto done = waitForOperation(pa_context_get_sink_input_info_list(
        m_context,
        [](pa_context*, const pa_sink_input_info* info, int, void* data) {
            auto* query = static_cast<SinkInputQuery*>(data);
            if (info) {
                bool numeric = false;
                const int pid = property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID).toInt(&numeric);
                query->inputs.push_back(
                    {info->index, info->sink, property(info->proplist, PA_PROP_APPLICATION_NAME),
                     property(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY), numeric ? pid : -1});
            }
            signalLoop(query->mainloop);
        },
        &query));
    if (!done)
        return done.error();
    return std::move(query.inputs);
}
