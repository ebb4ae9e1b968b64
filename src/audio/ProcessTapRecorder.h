#pragma once

#include "ProcessTap.h"
#include "platform/Log.h"
#include "platform/SerialQueue.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct AudioBuffer;
struct AudioTimeStamp;

// Turns the buffers of one tap into 16-bit mono PCM, measures the real sample
// rate from their time stamps and hands the audio out as WAV images.
//
// Threads: start() and stop() on the owner's thread; processBuffer(),
// takeChunkData() and peekChunkData() only on queue() (callers use queue().sync),
// which is where every field below is read and written once the tap runs.
// amplitude and tapSampleRate may be read from any thread.
class ProcessTapRecorder {
public:
    struct TimingReference {
        double sampleTime = 0;
        uint64_t hostTime = 0;
    };
    struct CallbackReference {
        TimingReference timing;
        int64_t byteCount = 0;
        int64_t channelCount = 0;
    };

    // `connection` outlives the recorder.
    ProcessTapRecorder(AudioProcess process, PulseAudioContext& connection);
    ~ProcessTapRecorder();
    ProcessTapRecorder(const ProcessTapRecorder&) = delete;
    ProcessTapRecorder& operator=(const ProcessTapRecorder&) = delete;

    SerialQueue& queue() { return m_queue; }
    bool isRunning() const { return m_isRunning; }

    Result<void> start();
    void stop();

    // The pending audio as a WAV image; take keeps the last overlapSeconds for the next chunk.
    std::optional<QByteArray> takeChunkData();
    std::optional<QByteArray> peekChunkData();

    void processBuffer(const AudioTimeStamp& now, const AudioBuffer& input);
    static double snapSampleRate(double rate);

    // Called off the owner's thread when the capture dies (the last output gone, the server gone).
    std::function<void(const Error&)> failureCallback;

    QByteArray pendingBuffer;
    bool hasLoggedBufferFormat = false;
    bool hasLoggedChannelCountMismatch = false;
    bool hasLoggedUnsupportedInputFormat = false;
    bool hasLoggedPreferredChannel = false;
    bool hasLoggedPackingMismatch = false;
    std::atomic<double> tapSampleRate{48000};
    double runtimeTapSampleRate = 48000;
    uint32_t tapChannelCount = 2;
    uint32_t inputBytesPerFrame = 0;
    uint32_t inputBitsPerChannel = 32;
    uint32_t inputFormatFlags = 1;
    bool inputIsFloat = true;
    std::optional<CallbackReference> previousCallbackReference;
    std::optional<double> inferredRuntimeSampleRate;
    std::optional<int> preferredChannelIndex;
    std::vector<double> preferredChannelScores;
    int preferredChannelObservations = 0;
    std::atomic<float> amplitude{0};
    std::chrono::steady_clock::time_point lastAmplitudeUpdate = std::chrono::steady_clock::now();
    const double amplitudeUpdateInterval = 0.1;
    double overlapSeconds = 2.0;

private:
    std::optional<std::pair<int64_t, uint64_t>>
    measureCallbackInterval(const AudioTimeStamp& now, int64_t byteCount, int64_t channelCount);
    void inferRuntimeSampleRate(int64_t frames, uint64_t hostTicks);
    void updatePreferredChannel(const uchar* data, size_t frames, uint32_t channels, uint32_t bytesPerSample);
    void updateAmplitude(const int16_t* samples, size_t count);
    QByteArray wavImage() const;

    Log m_logger{QStringLiteral("ProcessTapRecorder")};
    ProcessTap m_tap;
    bool m_isRunning = false;
    // Last, so it drains its work before the state above goes away.
    SerialQueue m_queue{"ProcessTapRecorderQueue"};
};
