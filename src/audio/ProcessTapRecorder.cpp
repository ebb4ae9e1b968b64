/*
 * Turns the interleaved buffers of a tap into 16-bit mono samples collected in pendingBuffer, and
 * builds WAV images from them. start() prepares and runs the tap, whose block calls
 * processBuffer() on the queue. There a buffer first feeds the sample rate estimate, then has its
 * layout checked, is reduced to one channel, appended and measured for level. The chunk methods
 * read the same pending bytes and the estimated rate, which is why they belong on that queue too.
 */
#include "ProcessTapRecorder.h"

#include "WAVHelpers.h"
#include "platform/AudioBuffer.h"
#include "platform/AudioTimeStamp.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Copied bytewise because the raw buffer is not known to be aligned for T.
template <class T> T sampleAt(const uchar* data, size_t index) {
    T value;
    std::memcpy(&value, data + index * sizeof(T), sizeof(T));
    return value;
}

// NaN is caught here because converting it to an integer is undefined. Values below -1 are
// clamped, so the result stays within -32767 to 32767; 0.5 becomes 16383, the fraction being cut
// off.
int16_t fromFloat(float x) {
    if (x >= 1.0f || std::isnan(x))
        return 32767;
    return int16_t(std::max(x, -1.0f) * 32767.0f);
}

// Keeps the upper 16 bits, so 65536 becomes 1. The 64-bit parameter lets callers pass a mean whose
// sum would overflow 32 bits.
int16_t fromInt32(int64_t x) {
    return int16_t(x >> 16);
}

// One frame's channels as 16-bit: the picked channel, or the mean of the first two.
int16_t convertFrame(const uchar* data, size_t frame, uint32_t channels, uint32_t bytesPerSample,
                     bool isFloat, uint32_t rawChannels, std::optional<uint32_t> pick) {
    const size_t first = frame * channels;
    if (bytesPerSample == 2) {
        if (pick)
            return sampleAt<int16_t>(data, first + *pick);
        // The raw count is tested, so a buffer that reports zero channels is read as mono and not
        // averaged with the following sample.
        if (rawChannels < 2)
            return sampleAt<int16_t>(data, first);
        // Added in 32 bits: 30000 + 30000 does not fit 16 bits, but its half does.
        return int16_t((int32_t(sampleAt<int16_t>(data, first)) + sampleAt<int16_t>(data, first + 1)) / 2);
    }
    if (isFloat) {
        if (pick)
            return fromFloat(sampleAt<float>(data, first + *pick));
        if (rawChannels < 2)
            return fromFloat(sampleAt<float>(data, first));
        return fromFloat((sampleAt<float>(data, first) + sampleAt<float>(data, first + 1)) * 0.5f);
    }
    if (pick)
        return fromInt32(sampleAt<int32_t>(data, first + *pick));
    if (rawChannels < 2)
        return fromInt32(sampleAt<int32_t>(data, first));
    return fromInt32((int64_t(sampleAt<int32_t>(data, first)) + sampleAt<int32_t>(data, first + 1)) / 2);
}

} // namespace

ProcessTapRecorder::ProcessTapRecorder(AudioProcess process, PulseAudioContext& connection)
    : m_tap(std::move(process), connection) {}

ProcessTapRecorder::~ProcessTapRecorder() {
    // No buffer is queued once the tap is gone; the queue then drains what is left.
    m_tap.invalidate();
}

Result<void> ProcessTapRecorder::start() {
    // The source is resolved once per activation. Stopping a running recorder clears the flag
    // through invalidate(), so the next start resolves it afresh.
    if (!m_tap.activated) {
        m_tap.activated = true;
        if (auto prepared = m_tap.prepare(); !prepared)
            return prepared;
    }
    const auto format =
        m_tap.tapStreamDescription ? m_tap.tapStreamDescription : m_tap.aggregateStreamDescription;
    // The format fields are filled in before run() opens the stream, because a first buffer may
    // reach the queue before run() has returned.
    if (format) {
        tapSampleRate = format->sampleRate;
        runtimeTapSampleRate = format->sampleRate;
        tapChannelCount = format->channelsPerFrame ? format->channelsPerFrame : 1;
        inputBytesPerFrame = format->bytesPerFrame;
        inputBitsPerChannel = format->bitsPerChannel ? format->bitsPerChannel : 1;
        inputFormatFlags = format->formatFlags;
        inputIsFloat = (format->formatFlags & AudioStreamDescription::formatFlagIsFloat) != 0;
    }
    if (m_tap.aggregateNominalSampleRate && *m_tap.aggregateNominalSampleRate > 0) {
        tapSampleRate = *m_tap.aggregateNominalSampleRate;
        runtimeTapSampleRate = *m_tap.aggregateNominalSampleRate;
    }
    // Time stamps begin at zero with each run, so a reference or estimate from an earlier one must
    // not carry over.
    previousCallbackReference.reset();
    inferredRuntimeSampleRate.reset();
    preferredChannelIndex.reset();
    preferredChannelScores.clear();
    preferredChannelObservations = 0;
    hasLoggedChannelCountMismatch = false;
    hasLoggedPreferredChannel = false;
    hasLoggedPackingMismatch = false;

    auto ran = m_tap.run(
        m_queue, [this](const AudioTimeStamp& now, const AudioBuffer& input) { processBuffer(now, input); },
        [](ProcessTap&) {},
        [this](const Error& error) {
            if (failureCallback)
                failureCallback(error);
        });
    if (!ran)
        return ran;
    m_isRunning = true;
    return {};
}

void ProcessTapRecorder::stop() {
    if (!m_isRunning)
        return;
    // Buffers queued before this point may still be processed after stop() returns; a sync on the
    // queue waits for them.
    m_tap.invalidate();
    m_isRunning = false;
}

void ProcessTapRecorder::processBuffer(const AudioTimeStamp& now, const AudioBuffer& input) {
    const uint32_t byteCount = input.byteSize;
    const uint32_t rawChannels = input.channelCount;
    const uint32_t channels = rawChannels ? rawChannels : 1;
    // Timing comes before the layout checks, so a buffer rejected further down still serves as the
    // reference for the next interval.
    if (auto interval = measureCallbackInterval(now, byteCount, channels))
        inferRuntimeSampleRate(interval->first, interval->second);

    const uint32_t bits = std::max<uint32_t>(inputBitsPerChannel, 8);
    const uint32_t formatChannels = tapChannelCount ? tapChannelCount : 1;
    uint32_t bytesPerSample = (bits + 7) / 8;
    // The announced frame size is the better source, as it includes padding: 8 bytes over 2
    // channels gives 4 per sample. It applies only if the channel counts agree; otherwise the size
    // derived from the bit depth stands, such as 32 bits giving 4.
    if (inputBytesPerFrame != 0 && channels == formatChannels) {
        if (inputBytesPerFrame % channels == 0)
            bytesPerSample = inputBytesPerFrame / channels;
    } else if (channels != formatChannels) {
        hasLoggedChannelCountMismatch = true;
    }
    const uint32_t frameSize = channels * bytesPerSample;
    // The divisor is at least 1, since channels and bytes per sample both are. A remainder means
    // the layout is not understood, so the whole buffer is dropped: 3844 bytes in frames of 8
    // leave 4 over.
    if (byteCount % frameSize != 0) {
        hasLoggedPackingMismatch = true;
        return;
    }
    if (byteCount < frameSize)
        return;
    const size_t frames = byteCount / frameSize;
    hasLoggedBufferFormat = true;

    if (bytesPerSample != 2 && bytesPerSample != 4) {
        // start() does not reset this flag, so a later run does not repeat the message.
        if (!hasLoggedUnsupportedInputFormat) {
            hasLoggedUnsupportedInputFormat = true;
            m_logger.error(
                "Unsupported tap packing: bytes/sample=%ld, metadataBits=%ld, flags=%u, isFloat=%d",
                long(bytesPerSample), long(bits), inputFormatFlags, int(inputIsFloat));
        }
        return;
    }

    const auto* data = static_cast<const uchar*>(input.data);
    std::optional<uint32_t> pick;
    // A channel is picked only if the buffer carries more than two and more than the format
    // announced. Six channels against an announced two lead to a pick; six against six take the
    // mean of the first two.
    if (tapChannelCount < channels && rawChannels > 2) {
        updatePreferredChannel(data, frames, channels, bytesPerSample);
        // Channel 0 serves until enough buffers have been scored.
        pick = std::min<uint32_t>(uint32_t(preferredChannelIndex.value_or(0)), channels - 1);
    }

    const qsizetype start = pendingBuffer.size();
    pendingBuffer.resize(start + qsizetype(frames * 2));
    // Taken after the resize, which may move the bytes.
    auto* out = reinterpret_cast<uchar*>(pendingBuffer.data() + start);
    for (size_t frame = 0; frame < frames; ++frame)
        qToLittleEndian(convertFrame(data, frame, channels, bytesPerSample, inputIsFloat, rawChannels, pick),
                        out + 2 * frame);

    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the level reads the little-endian samples in place");
    updateAmplitude(reinterpret_cast<const int16_t*>(out), frames);
}

// Returns the frames and nanoseconds between the starts of two successive buffers. Sample times
// 480 and 960 with host times 10 ms and 20 ms give 480 frames and 10000000 ns.
std::optional<std::pair<int64_t, uint64_t>>
ProcessTapRecorder::measureCallbackInterval(const AudioTimeStamp& now, int64_t byteCount,
                                            int64_t channelCount) {
    constexpr uint32_t bothValid = AudioTimeStamp::sampleTimeValid | AudioTimeStamp::hostTimeValid;
    if ((now.flags & bothValid) != bothValid) {
        // Dropping the reference keeps the next interval from spanning a buffer without valid
        // times.
        previousCallbackReference.reset();
        return std::nullopt;
    }
    std::optional<std::pair<int64_t, uint64_t>> interval;
    if (previousCallbackReference) {
        const auto& previous = previousCallbackReference->timing;
        const double difference = now.sampleTime - previous.sampleTime;
        const double frames = std::round(difference);
        // Both clocks must have moved forward; this also keeps the unsigned host time difference
        // from wrapping around.
        if (difference > 0 && frames >= 1 && now.hostTime > previous.hostTime)
            interval = std::pair{int64_t(frames), now.hostTime - previous.hostTime};
    }
    previousCallbackReference = CallbackReference{{now.sampleTime, now.hostTime}, byteCount, channelCount};
    return interval;
}

void ProcessTapRecorder::inferRuntimeSampleRate(int64_t frames, uint64_t hostTicks) {
    if (frames < 1 || hostTicks == 0)
        return;
    const double seconds = double(hostTicks) / 1e9;
    if (seconds <= 0)
        return;
    const double measured = double(frames) / seconds;
    // Tested before snapping, so an implausible measurement never enters the average.
    if (measured < 8000 || measured > 192000)
        return;
    const double snapped = snapSampleRate(measured);
    // The first measurement is taken whole, later ones count for a tenth. With an estimate of
    // 48000, a reading snapped to 44100 gives 4410 + 43200 = 47610.
    inferredRuntimeSampleRate =
        inferredRuntimeSampleRate ? 0.1 * snapped + 0.9 * *inferredRuntimeSampleRate : snapped;
    // Small drift is ignored. The 47610 above is 390 away from 48000 and so replaces the rate in
    // use, along with the atomic copy other threads read.
    if (std::abs(*inferredRuntimeSampleRate - runtimeTapSampleRate) > 100) {
        runtimeTapSampleRate = *inferredRuntimeSampleRate;
        tapSampleRate = runtimeTapSampleRate;
    }
}

// Moves a rate to the nearest listed one if it lies within 12 percent of that: 47000 becomes
// 48000, while 96000 is too far from 48000 and is returned unchanged.
double ProcessTapRecorder::snapSampleRate(double rate) {
    static constexpr double candidates[] = {8000, 16000, 22050, 24000, 32000, 44100, 48000};
    double nearest = candidates[0];
    for (double candidate : candidates)
        if (std::abs(candidate - rate) < std::abs(nearest - rate))
            nearest = candidate;
    return std::abs(nearest - rate) / nearest < 0.12 ? nearest : rate;
}

void ProcessTapRecorder::updatePreferredChannel(const uchar* data, size_t frames, uint32_t channels,
                                                uint32_t bytesPerSample) {
    // The change term divides by frames - 1, so a single frame cannot be scored.
    if (frames <= 1 || channels == 0)
        return;
    // Scores belong to channel positions, so a different channel count starts them over.
    if (preferredChannelScores.size() != channels) {
        preferredChannelScores.assign(channels, 0.0);
        preferredChannelIndex.reset();
        preferredChannelObservations = 0;
        hasLoggedPreferredChannel = false;
    }
    auto value = [&](size_t index) -> double {
        if (bytesPerSample == 2)
            return sampleAt<int16_t>(data, index) / 32767.0;
        if (inputIsFloat)
            return sampleAt<float>(data, index);
        return sampleAt<int32_t>(data, index) / 2147483647.0;
    };
    for (uint32_t channel = 0; channel < channels; ++channel) {
        double energy = 0;
        double change = 0;
        double previous = 0;
        for (size_t frame = 0; frame < frames; ++frame) {
            const double x = value(frame * channels + channel);
            energy += x * x;
            if (frame > 0)
                change += (x - previous) * (x - previous);
            previous = x;
        }
        // Change between neighbouring samples weighs more than level, so a constant offset scores
        // low: a steady 0.5 adds 0.35 * 0.5 = 0.175, while samples alternating between 0.5 and
        // -0.5 add 0.175 + 0.65 = 0.825.
        preferredChannelScores[channel] +=
            0.35 * std::sqrt(energy / double(frames)) + 0.65 * std::sqrt(change / double(frames - 1));
    }
    // The fourth scored buffer makes the first choice, and each later one renews it from the
    // running totals. On a tie the lowest channel wins.
    if (++preferredChannelObservations > 3) {
        const auto best = std::max_element(preferredChannelScores.begin(), preferredChannelScores.end());
        preferredChannelIndex = int(best - preferredChannelScores.begin());
        hasLoggedPreferredChannel = true;
    }
}

void ProcessTapRecorder::updateAmplitude(const int16_t* samples, size_t count) {
    // Only the buffer that falls due is measured; the others would be thrown away.
    const auto now = std::chrono::steady_clock::now();
    if (std::chrono::duration<double>(now - lastAmplitudeUpdate).count() > amplitudeUpdateInterval) {
        amplitude = pcm16Level(samples, count);
        lastAmplitudeUpdate = now;
    }
}

QByteArray ProcessTapRecorder::wavImage() const {
    // The rate in use at this moment is applied to all pending samples, including those that
    // arrived before the estimate last changed.
    return makeNormalizedWAVData(pendingBuffer, 0.9f, 1, runtimeTapSampleRate);
}

std::optional<QByteArray> ProcessTapRecorder::takeChunkData() {
    if (pendingBuffer.isEmpty())
        return std::nullopt;
    // Built before trimming, so the image holds everything pending, including the overlap kept by
    // the previous take.
    QByteArray image = wavImage();
    // The doubling happens after rounding down to whole samples, so the cut never splits one. With
    // 2 seconds at 48000 Hz, 96000 samples or 192000 bytes remain; a shorter buffer is kept whole.
    const qsizetype overlapBytes = 2 * qsizetype(overlapSeconds * runtimeTapSampleRate);
    if (overlapBytes < pendingBuffer.size())
        pendingBuffer = pendingBuffer.right(overlapBytes);
    return image;
}

// Leaves the pending samples untouched, so the next take returns them again.
std::optional<QByteArray> ProcessTapRecorder::peekChunkData() {
    if (pendingBuffer.isEmpty())
        return std::nullopt;
    return wavImage();
}
