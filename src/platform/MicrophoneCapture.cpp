/*
 * Records the microphone through a stream on the server's default source. open() checks that
 * source and remembers its sample rate; start() opens the stream with that rate, and stop() or
 * destruction drops it.
 */
#include "MicrophoneCapture.h"

#include "PulseAudioContext.h"
#include "PulseAudioDefaultDeviceStream.h"
#include "PulseAudioWait.h"

Result<std::unique_ptr<MicrophoneCapture>> MicrophoneCapture::open(PulseAudioContext& context) {
    auto defaults = context.defaults();
    if (!defaults)
        return defaults.error();
    // An empty name means the server has no default source to look up.
    if (defaults.value().sourceName.isEmpty())
        return Error{PulseAudioWait::errorDomain, 0, QStringLiteral("The sound server has no default input")};
    auto source = context.source(defaults.value().sourceName);
    if (!source)
        return source.error();
    // Without a microphone the server falls back to an output's monitor; recording
    // that would put the system audio into the microphone chunks a second time.
    if (source.value().isMonitor)
        return Error{PulseAudioWait::errorDomain, 0,
                     QStringLiteral("The sound server has no microphone: its default input \"%1\" is the "
                                    "monitor of an output")
                         .arg(source.value().name)};
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<MicrophoneCapture> self(new MicrophoneCapture(context));
    self->m_sampleRate = source.value().sampleRate;
    return self;
}

MicrophoneCapture::MicrophoneCapture(PulseAudioContext& context) : m_context(context) {}

MicrophoneCapture::~MicrophoneCapture() {
    stop();
}

// The new stream is opened before the member is replaced, so a failure leaves m_stream as it was.
Result<void> MicrophoneCapture::start(PulseAudioRecordStream::DataHandler onBuffer,
                                      PulseAudioRecordStream::FailureHandler onLost) {
    PulseAudioRecordStream::Options options;
    options.streamName = QStringLiteral("Microphone");
    options.sampleRate = m_sampleRate;
    options.channels = 1;
    // The setting is read only here, so changing it does not affect a stream already open.
    options.echoCancel = m_voiceProcessing;
    auto stream =
        PulseAudioDefaultDeviceStream::open(m_context, PulseAudioDefaultDeviceStream::Device::defaultSource,
                                            options, std::move(onBuffer), std::move(onLost));
    if (!stream)
        return stream.error();
    m_stream = std::move(stream.value());
    return {};
}

void MicrophoneCapture::stop() {
    // Does nothing when no stream is open, so the destructor can call it after an explicit stop.
    m_stream.reset();
}
