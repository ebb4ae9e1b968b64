#pragma once

#include "Error.h"
#include "PulseAudioContext.h"
#include "PulseAudioRecordStream.h"

#include <memory>

class PulseAudioDefaultDeviceStream;

// The microphone: a record stream on the server's default source, 32-bit float
// mono at the rate of the source found at open, delivered in fragments of the
// record stream's usual length on the sound server's thread. It follows the default source to
// another microphone; the loss handler hears only of the last one going away.
// Not thread-safe: open, start and stop from one thread.
class MicrophoneCapture {
public:
    // Reads the default source through `context`, which must outlive the capture; fails
    // when there is no server, no source, or only the monitor of an output where the
    // microphone should be.
    static Result<std::unique_ptr<MicrophoneCapture>> open(PulseAudioContext& context);
    ~MicrophoneCapture();
    MicrophoneCapture(const MicrophoneCapture&) = delete;
    MicrophoneCapture& operator=(const MicrophoneCapture&) = delete;

    double sampleRate() const { return m_sampleRate; }
    // Asks for the server's echo cancellation on the next start; where the server
    // has no such filter the microphone records unfiltered.
    void setVoiceProcessingEnabled(bool enabled) { m_voiceProcessing = enabled; }
    bool isRunning() const { return m_stream != nullptr; }

    Result<void> start(PulseAudioRecordStream::DataHandler onBuffer,
                       PulseAudioRecordStream::FailureHandler onLost);
    void stop();

private:
    explicit MicrophoneCapture(PulseAudioContext& context);

    PulseAudioContext& m_context;
    double m_sampleRate = 0;
    bool m_voiceProcessing = false;
    std::unique_ptr<PulseAudioDefaultDeviceStream> m_stream;
};
