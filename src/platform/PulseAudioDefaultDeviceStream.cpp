#include "PulseAudioDefaultDeviceStream.h"

#include "PulseAudioContext.h"
#include "PulseAudioWait.h"

#include <pulse/pulseaudio.h>

namespace {

// A device being removed may be the default for a moment longer; one more look
// usually finds the one the server falls back to.
constexpr int connectAttempts = 3;

} // namespace

PulseAudioDefaultDeviceStream::PulseAudioDefaultDeviceStream(PulseAudioContext& context, Device device,
                                                             const PulseAudioRecordStream::Options& options,
                                                             PulseAudioRecordStream::DataHandler onData,
                                                             PulseAudioRecordStream::FailureHandler onLost)
    : m_context(context), m_device(device), m_options(options), m_onData(std::move(onData)),
      m_onLost(std::move(onLost)) {}

Result<std::unique_ptr<PulseAudioDefaultDeviceStream>> PulseAudioDefaultDeviceStream::open(
    PulseAudioContext& context, Device device, const PulseAudioRecordStream::Options& options,
    PulseAudioRecordStream::DataHandler onData, PulseAudioRecordStream::FailureHandler onLost) {
    std::unique_ptr<PulseAudioDefaultDeviceStream> self(
        new PulseAudioDefaultDeviceStream(context, device, options, std::move(onData), std::move(onLost)));
    auto source = self->resolve();
    if (!source)
        return source.error();
    if (auto connected = self->connectTo(source.value()); !connected)
        return connected.error();

    // Server events (a new default among them) arrive on the loop's thread; the
    // move runs on our queue, where waiting for the server is allowed.
    auto* stream = self.get();
    self->m_subscription = context.subscribe(PA_SUBSCRIPTION_MASK_SERVER,
                                             [stream] { stream->m_queue.async([stream] { stream->follow(); }); });
    return self;
}

PulseAudioDefaultDeviceStream::~PulseAudioDefaultDeviceStream() {
    m_subscription = {};
    m_stopping = true;
    // The stream's own destruction waits for any callback of it still running.
    m_queue.sync([this] { m_stream.reset(); });
}

Result<QString> PulseAudioDefaultDeviceStream::resolve() {
    auto defaults = m_context.defaults();
    if (!defaults)
        return defaults.error();
    if (m_device == Device::defaultSinkMonitor) {
        if (defaults.value().sinkName.isEmpty())
            return Error{PulseAudioWait::errorDomain, PA_ERR_NOENTITY, QStringLiteral("no output device remains")};
        auto sink = m_context.sink(defaults.value().sinkName);
        if (!sink)
            return sink.error();
        return sink.value().monitorSourceName;
    }
    if (defaults.value().sourceName.isEmpty())
        return Error{PulseAudioWait::errorDomain, PA_ERR_NOENTITY, QStringLiteral("no microphone remains")};
    auto source = m_context.source(defaults.value().sourceName);
    if (!source)
        return source.error();
    // Without a microphone the server falls back to an output's monitor; that
    // would put the system audio into the microphone's files.
    if (source.value().isMonitor)
        return Error{PulseAudioWait::errorDomain, PA_ERR_NOENTITY, QStringLiteral("no microphone remains")};
    return source.value().name;
}

Result<void> PulseAudioDefaultDeviceStream::connectTo(const QString& sourceName) {
    auto options = m_options;
    options.sourceName = sourceName;
    m_streamFailed = false;
    auto stream = PulseAudioRecordStream::open(m_context, options, m_onData, [this](const Error& error) {
        // A device gone: the move to the server's fallback (or the loss) is ours to make.
        // A server gone ends the recording: another server is no fallback.
        if (error.code == PA_ERR_CONNECTIONTERMINATED)
            m_connectionLost = true;
        m_streamFailed = true;
        if (!m_stopping)
            m_queue.async([this] { follow(); });
    });
    if (!stream)
        return stream.error();
    m_stream = std::move(stream.value());
    m_sourceName = sourceName;
    return {};
}

void PulseAudioDefaultDeviceStream::follow() {
    if (m_stopping || m_lost)
        return;
    Error reason{PulseAudioWait::errorDomain, PA_ERR_CONNECTIONTERMINATED, QStringLiteral("the sound server went away")};
    for (int attempt = 0; attempt < connectAttempts && !m_connectionLost; ++attempt) {
        auto source = resolve();
        // Told by the stream while the lookup waited for the loop.
        if (m_connectionLost)
            break;
        if (!source) {
            reason = source.error();
            break;
        }
        if (m_stream && !m_streamFailed && source.value() == m_sourceName)
            return;
        // Closed first, so the handler never gets two devices' samples interleaved.
        m_stream.reset();
        auto connected = connectTo(source.value());
        if (connected)
            return;
        reason = connected.error();
    }
    m_stream.reset();
    m_lost = true;
    if (m_onLost)
        m_onLost(Error{PulseAudioWait::errorDomain, reason.code,
                       QStringLiteral("Lost \"%1\": %2").arg(m_sourceName, reason.description)});
}
