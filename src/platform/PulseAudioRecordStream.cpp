#include "PulseAudioRecordStream.h"

#include "PulseAudioContext.h"
#include "PulseAudioWait.h"

#include <pulse/pulseaudio.h>

namespace {

// Cancels the operation if it still runs, so its callback never comes, and lets it go.
void releaseOperation(pa_operation*& operation) {
    if (!operation)
        return;
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    operation = nullptr;
}

} // namespace

PulseAudioRecordStream::PulseAudioRecordStream(PulseAudioContext& context, const Options& options,
                                               DataHandler onData, FailureHandler onFailure)
    : m_context(context), m_options(options), m_onData(std::move(onData)), m_onFailure(std::move(onFailure)) {
}

Result<std::unique_ptr<PulseAudioRecordStream>> PulseAudioRecordStream::open(PulseAudioContext& context,
                                                                             const Options& options,
                                                                             DataHandler onData,
                                                                             FailureHandler onFailure) {
    std::unique_ptr<PulseAudioRecordStream> self(
        new PulseAudioRecordStream(context, options, std::move(onData), std::move(onFailure)));
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(options.sampleRate), uint8_t(options.channels)};
    if (!pa_sample_spec_valid(&spec))
        return Error{PulseAudioWait::errorDomain, PA_ERR_INVALID,
                     QStringLiteral("Unsupported sample format")};

    PulseAudioContext::Lock lock(context);
    auto connection = context.connection();
    if (!connection)
        return connection.error();
    // Ours until the stream is gone, even when the owner moves on to a new connection.
    self->m_connection = pa_context_ref(connection.value());
    pa_proplist* properties = pa_proplist_new();
    if (options.echoCancel) {
        // Servers that offer echo cancellation apply it to streams that want it
        // (module-filter-apply, PipeWire's echo-cancel); others record unfiltered.
        pa_proplist_sets(properties, PA_PROP_FILTER_WANT, "echo-cancel");
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "phone");
    }
    self->m_stream = pa_stream_new_with_proplist(self->m_connection, options.streamName.toUtf8().constData(),
                                                 &spec, nullptr, properties);
    pa_proplist_free(properties);
    const QString failure = QStringLiteral("Could not record from \"%1\"").arg(options.sourceName);
    if (!self->m_stream)
        return PulseAudioWait::errorOf(self->m_connection, QStringLiteral("Could not create a record stream"));
    if (options.monitoredSinkInput &&
        pa_stream_set_monitor_stream(self->m_stream, *options.monitoredSinkInput) < 0)
        return PulseAudioWait::errorOf(self->m_connection,
                                          QStringLiteral("Could not monitor the application's stream"));
    pa_stream_set_state_callback(self->m_stream, stateChanged, self.get());
    pa_stream_set_read_callback(self->m_stream, readable, self.get());
    pa_stream_set_moved_callback(self->m_stream, moved, self.get());

    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    attributes.fragsize = uint32_t(pa_usec_to_bytes(
        pa_usec_t(std::chrono::microseconds(options.fragmentDuration).count()), &spec));
    // A removed device must end the recording with an error, not move it elsewhere unnoticed.
    // The server applies its echo-cancel filter by moving the stream onto the filter's
    // source, so such a stream may move and moved() tells that move from the others.
    auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY);
    if (!options.echoCancel)
        flags = pa_stream_flags_t(flags | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(self->m_stream, options.sourceName.toUtf8().constData(), &attributes,
                                 flags) < 0)
        return PulseAudioWait::errorOf(self->m_connection, failure);
    auto* stream = self.get();
    auto started = context.wait().until(
        self->m_connection, [stream] { return stream->m_ready || stream->m_failed; }, failure);
    if (!started)
        return started.error();
    if (self->m_failed)
        return PulseAudioWait::errorOf(self->m_connection, failure);
    return self;
}

PulseAudioRecordStream::~PulseAudioRecordStream() {
    if (!m_connection)
        return;
    PulseAudioContext::Lock lock(m_context);
    if (m_stream) {
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_moved_callback(m_stream, nullptr, nullptr);
        releaseOperation(m_moveCheck);
        // Leaving on purpose is no failure; waiting for the server to confirm means
        // the stream is gone once the destructor returns (or the wait's deadline passed,
        // after which the callbacks below are cut off all the same).
        m_ready = false;
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)) && pa_stream_disconnect(m_stream) == 0) {
            pa_stream* stream = m_stream;
            (void)m_context.wait().until(
                m_connection, [stream] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); },
                QStringLiteral("Could not close the record stream"));
        }
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_unref(m_stream);
    }
    pa_context_unref(m_connection);
}

void PulseAudioRecordStream::stateChanged(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseAudioRecordStream*>(data);
    const auto state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) {
        self->m_ready = true;
    } else if (!PA_STREAM_IS_GOOD(state)) {
        const int code = pa_context_errno(pa_stream_get_context(stream));
        self->fail(code, code ? QString::fromUtf8(pa_strerror(code)) : QStringLiteral("stream ended"));
    }
    PulseAudioWait::wake(self->m_context.mainloop());
}

void PulseAudioRecordStream::fail(int code, const QString& reason) {
    if (m_failed)
        return;
    m_failed = true;
    if (!m_ready || !m_onFailure)
        return;
    try {
        m_onFailure(Error{PulseAudioWait::errorDomain, code,
                          QStringLiteral("Lost \"%1\": %2").arg(m_options.sourceName, reason)});
    } catch (...) {
    }
}

void PulseAudioRecordStream::moved(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseAudioRecordStream*>(data);
    releaseOperation(self->m_moveCheck);
    self->m_moveCheck = pa_context_get_source_info_by_index(
        pa_stream_get_context(stream), pa_stream_get_device_index(stream), movedOnto, self);
    if (!self->m_moveCheck) {
        self->fail(pa_context_errno(pa_stream_get_context(stream)), QStringLiteral("moved"));
        pa_stream_disconnect(stream);
    }
}

void PulseAudioRecordStream::movedOnto(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* self = static_cast<PulseAudioRecordStream*>(data);
    if (eol > 0)
        return;
    // Only the echo-cancel filter over our own source (or that source again, once the
    // filter is gone) still records the chosen microphone; any other source is the
    // server's fallback for a device that went away.
    const QString& ours = self->m_options.sourceName;
    const auto property = [info](const char* key) {
        const char* value = pa_proplist_gets(info->proplist, key);
        return value ? QString::fromUtf8(value) : QString();
    };
    const bool kept = info && (QString::fromUtf8(info->name) == ours ||
                               (property(PA_PROP_DEVICE_CLASS) == QStringLiteral("filter") &&
                                property("device.master_device") == ours));
    if (kept)
        return;
    self->fail(0, QStringLiteral("moved to \"%1\"")
                      .arg(info ? QString::fromUtf8(info->name) : QStringLiteral("another input")));
    pa_stream_disconnect(self->m_stream);
}

void PulseAudioRecordStream::readable(pa_stream* stream, size_t, void* data) {
    auto* self = static_cast<PulseAudioRecordStream*>(data);
    const size_t frameBytes = sizeof(float) * self->m_options.channels;
    while (pa_stream_readable_size(stream) > 0) {
        const void* fragment = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &fragment, &bytes) < 0)
            return;
        if (bytes == 0)
            return;
        // A hole (no data, only a length) carries nothing to record.
        if (fragment && self->m_onData) {
            try {
                self->m_onData(static_cast<const float*>(fragment), bytes / frameBytes);
            } catch (...) {
            }
        }
        if (pa_stream_drop(stream) < 0)
            return;
    }
}
