#pragma once

#include "AudioProcess.h"
#include "platform/AudioStreamDescription.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/PulseAudioContext.h"

#include <functional>
#include <memory>
#include <optional>

class PulseAudioDefaultDeviceStream;
class PulseAudioRecordStream;
class SerialQueue;
struct AudioBuffer;
struct AudioTimeStamp;

// One capture of system audio on the sound server, owning its three parts in
// strict pairs: the server connection (the tap), the resolved monitor source
// whose format the capture takes (the device), and the record stream that hands
// every buffer to the owner's queue (the IO procedure). All system audio is the
// default sink's monitor, resolved when the tap is prepared and followed to
// whichever sink becomes the default later (the failure handler hears only of
// the last output going away); one application is its sink input, monitored
// alone.
//
// Not thread-safe: prepare, run and invalidate on the owner's thread. The IO
// block runs on the queue given to run(); the failure handler on the server's
// loop thread or the default-following stream's queue.
class ProcessTap {
public:
    using IOBlock = std::function<void(const AudioTimeStamp& now, const AudioBuffer& input)>;
    using InvalidationHandler = std::function<void(ProcessTap&)>;
    using FailureHandler = std::function<void(const Error&)>;

    // `connection` outlives the tap.
    ProcessTap(AudioProcess process, PulseAudioContext& connection);
    ~ProcessTap();
    ProcessTap(const ProcessTap&) = delete;
    ProcessTap& operator=(const ProcessTap&) = delete;

    bool activated = false;

    // Resolves the monitored source and reads its format.
    Result<void> prepare();
    Result<void> run(SerialQueue& queue, IOBlock ioBlock, InvalidationHandler invalidationHandler,
                     FailureHandler onFailure);
    void invalidate();

    bool hasTap() const { return m_prepared; }
    bool hasAggregateDevice() const { return !m_monitorSourceName.isEmpty(); }
    bool hasIOProc() const { return m_stream || m_defaultOutputStream; }

    std::optional<AudioStreamDescription> tapStreamDescription;
    std::optional<AudioStreamDescription> aggregateStreamDescription;
    std::optional<double> aggregateNominalSampleRate;

private:
    AudioProcess m_process;
    Log m_logger;
    PulseAudioContext& m_connection;
    bool m_prepared = false;
    QString m_monitorSourceName;
    QString m_aggregateDeviceName;
    std::optional<uint32_t> m_monitoredSinkInput;
    std::unique_ptr<PulseAudioRecordStream> m_stream;                     // one application
    std::unique_ptr<PulseAudioDefaultDeviceStream> m_defaultOutputStream; // all system audio
    InvalidationHandler m_invalidationHandler;
};
