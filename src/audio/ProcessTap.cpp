/*
 * Captures a sink's monitor on the sound server and passes its buffers, stamped with a running
 * time, to the owner's block. The owner sets `activated`, then calls prepare(), which resolves the
 * source and its format, and run(), which opens one of two kinds of record stream. Each buffer
 * goes from the stream's callback as a copy onto the given queue, and the block runs there.
 * invalidate() undoes it all, so another capture needs `activated` set and prepare() called again.
 */
#include "ProcessTap.h"

#include "CAError.h"
#include "ProcessTapError.h"
#include "platform/AudioBuffer.h"
#include "platform/AudioTimeStamp.h"
#include "platform/PulseAudioContext.h"
#include "platform/PulseAudioDefaultDeviceStream.h"
#include "platform/PulseAudioRecordStream.h"
#include "platform/SerialQueue.h"

#include <QByteArray>

#include <algorithm>

ProcessTap::ProcessTap(AudioProcess process, PulseAudioContext& connection)
    : m_process(std::move(process)),
      m_logger(QStringLiteral("ProcessTap(") + m_process.name + QStringLiteral(")")), m_connection(connection) {}

ProcessTap::~ProcessTap() {
    invalidate();
}

Result<void> ProcessTap::prepare() {
    auto defaults = m_connection.defaults();
    if (!defaults)
        return Error(CAError{QStringLiteral("Error reading data for default output device: ") +
                             defaults.error().description});

    std::optional<uint32_t> sinkInput;
    Result<PulseAudioContext::Device> output = Error{};
    if (m_process.sourceType.kind == ProcessAudioSourceType::Kind::process) {
        auto inputs = m_connection.sinkInputs();
        if (!inputs)
            return Error(CAError{QStringLiteral("Error reading data for process streams: ") +
                                 inputs.error().description});
        // The index is looked up in the server's present list, because a stream picked earlier may
        // have ended since; in that case preparing fails.
        const auto found = std::find_if(inputs.value().begin(), inputs.value().end(), [&](const auto& input) {
            return input.index == m_process.sourceType.objectID;
        });
        if (found == inputs.value().end()) {
            m_logger.error("Process tap creation failed with error: %d", -1);
            return Error(ProcessTapError{QStringLiteral("Process tap creation failed with error -1")});
        }
        sinkInput = found->index;
        // An application is captured in the format of the sink it currently plays to, which need
        // not be the default one.
        output = m_connection.sink(found->sinkIndex);
    } else {
        if (defaults.value().sinkName.isEmpty())
            return Error(CAError{
                QStringLiteral("Error reading data for default output device: no default output device")});
        output = m_connection.sink(defaults.value().sinkName);
    }
    if (!output)
        return Error(
            CAError{QStringLiteral("Error reading data for output device: ") + output.error().description});

    // Set only once every lookup has succeeded, so hasTap() and run() do not take a failed
    // prepare() for a resolved source.
    m_prepared = true;
    const auto& device = output.value();
    AudioStreamDescription format;
    format.sampleRate = device.sampleRate;
    format.formatFlags = AudioStreamDescription::formatFlagIsFloat;
    format.channelsPerFrame = device.channels;
    // Samples are interleaved floats, so a stereo frame takes 4 * 2 = 8 bytes.
    format.bytesPerFrame = uint32_t(sizeof(float)) * device.channels;
    format.bitsPerChannel = 32;
    tapStreamDescription = format;

    m_monitorSourceName = device.monitorSourceName;
    m_monitoredSinkInput = sinkInput;
    m_aggregateDeviceName = QStringLiteral("Tap-%1").arg(m_process.id);
    aggregateNominalSampleRate = device.sampleRate;
    aggregateStreamDescription = format;
    return {};
}

Result<void> ProcessTap::run(SerialQueue& queue, IOBlock ioBlock, InvalidationHandler invalidationHandler,
                             FailureHandler onFailure) {
    if (!activated)
        return Error(ProcessTapError{QStringLiteral("Tap not activated!")});
    // The stored invalidation handler doubles as the mark of a run; invalidate() clears it.
    if (m_invalidationHandler)
        return Error(ProcessTapError{QStringLiteral("Tap is already running!")});
    m_invalidationHandler = std::move(invalidationHandler);
    if (!tapStreamDescription || !m_prepared)
        return Error(ProcessTapError{QStringLiteral("No tap stream format available")});

    const auto format = *tapStreamDescription;
    // The server resamples to the stream's rate, so the frames counted on its
    // sample clock are the time line of the capture.
    auto framesSoFar = std::make_shared<uint64_t>(0);
    // The frame count sits behind a shared pointer, so copies of this callback advance one common
    // count. The queue is held by reference and must outlive the stream.
    auto forward = [&queue, ioBlock = std::move(ioBlock), format, framesSoFar](const float* samples,
                                                                               size_t frames) {
        if (!samples || frames == 0)
            return;
        AudioTimeStamp now;
        // Stamped before the count advances, so the time is that of the buffer's first frame. At
        // 48000 Hz, after two buffers of 480 frames, the third gets sample time 960 and host time
        // 960 * 1e9 / 48000 = 20000000 ns.
        now.sampleTime = double(*framesSoFar);
        now.hostTime = uint64_t(double(*framesSoFar) * 1e9 / format.sampleRate);
        now.flags = AudioTimeStamp::sampleTimeValid | AudioTimeStamp::hostTimeValid;
        *framesSoFar += frames;
        QByteArray copy(reinterpret_cast<const char*>(samples), qsizetype(frames * format.bytesPerFrame));
        // The work item owns the bytes and the AudioBuffer only points into them, so the block may
        // use the data during its call but must copy whatever it wants to keep.
        queue.async([ioBlock, now, copy = std::move(copy), channels = format.channelsPerFrame] {
            ioBlock(now, AudioBuffer{channels, uint32_t(copy.size()), copy.constData()});
        });
    };

    PulseAudioRecordStream::Options options;
    options.streamName = m_aggregateDeviceName;
    options.sourceName = m_monitorSourceName;
    options.monitoredSinkInput = m_monitoredSinkInput;
    options.sampleRate = format.sampleRate;
    options.channels = format.channelsPerFrame;
    const auto failed = [](const Error& error) {
        return Error(ProcessTapError{QStringLiteral("Failed to start audio device: ") + error.description});
    };
    // A single application is tied to its sink input, while all system audio needs the stream that
    // moves along when the default sink changes.
    if (m_monitoredSinkInput) {
        auto stream =
            PulseAudioRecordStream::open(m_connection, options, std::move(forward), std::move(onFailure));
        if (!stream)
            return failed(stream.error());
        m_stream = std::move(stream.value());
        return {};
    }
    auto stream = PulseAudioDefaultDeviceStream::open(
        m_connection, PulseAudioDefaultDeviceStream::Device::defaultSinkMonitor, options, std::move(forward),
        std::move(onFailure));
    if (!stream)
        return failed(stream.error());
    m_defaultOutputStream = std::move(stream.value());
    return {};
}

void ProcessTap::invalidate() {
    if (!activated)
        return;
    // Cleared first, so a handler that calls invalidate() again returns at once. The handler is
    // also moved out of its member before the call, and it still finds the stream and source name
    // in place, as they are dropped afterwards.
    activated = false;
    if (m_invalidationHandler) {
        auto handler = std::move(m_invalidationHandler);
        m_invalidationHandler = nullptr;
        handler(*this);
    }
    m_stream.reset();
    m_defaultOutputStream.reset();
    m_monitorSourceName.clear();
    m_monitoredSinkInput.reset();
    m_prepared = false;
}
