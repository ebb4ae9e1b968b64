#pragma once

#include "Error.h"
#include "PulseAudioContext.h"
#include "PulseAudioRecordStream.h"
#include "SerialQueue.h"

#include <QString>

#include <atomic>
#include <memory>


// A record stream that stays on the server's default device: the default
// source, when it is a microphone (never an output's monitor), or the monitor
// of the default sink (all system audio). When the default changes, or the
// device it records goes away and the server falls back to another, the stream
// moves there: the old one is closed and a new one opened with the same format,
// so the data handler sees one run of samples with a gap of a few milliseconds.
// Only when no such device remains, or the server itself went away, is the loss
// reported, once; nothing is recorded after it.
//
// Threads: open and destruction on the owner's thread. The data and loss
// handlers run on the server loop's thread or on the stream's own queue, never
// two at once, and not after destruction; neither may throw.
class PulseAudioDefaultDeviceStream {
public:
    enum class Device { defaultSource, defaultSinkMonitor };

    // Records the current default device with `options` (their source name is
    // ignored); fails when there is none. `context` must outlive the stream.
    static Result<std::unique_ptr<PulseAudioDefaultDeviceStream>>
    open(PulseAudioContext& context, Device device, const PulseAudioRecordStream::Options& options,
         PulseAudioRecordStream::DataHandler onData, PulseAudioRecordStream::FailureHandler onLost);
    ~PulseAudioDefaultDeviceStream();
    PulseAudioDefaultDeviceStream(const PulseAudioDefaultDeviceStream&) = delete;
    PulseAudioDefaultDeviceStream& operator=(const PulseAudioDefaultDeviceStream&) = delete;

private:
    PulseAudioDefaultDeviceStream(PulseAudioContext& context, Device device,
                                  const PulseAudioRecordStream::Options& options,
                                  PulseAudioRecordStream::DataHandler onData,
                                  PulseAudioRecordStream::FailureHandler onLost);
    // The source that records the default device now, or why there is none.
    Result<QString> resolve();
    Result<void> connectTo(const QString& sourceName);
    void follow(); // on m_queue

    PulseAudioContext& m_context;
    const Device m_device;
    const PulseAudioRecordStream::Options m_options;
    const PulseAudioRecordStream::DataHandler m_onData;
    const PulseAudioRecordStream::FailureHandler m_onLost;

    std::unique_ptr<PulseAudioRecordStream> m_stream; // on m_queue once open() returned
    QString m_sourceName;                             // on m_queue once open() returned
    bool m_lost = false;                              // on m_queue
    std::atomic<bool> m_streamFailed{false};
    std::atomic<bool> m_connectionLost{false};
    std::atomic<bool> m_stopping{false};
    PulseAudioContext::Subscription m_subscription;
    // Last, so no move runs while the state above goes away.
    SerialQueue m_queue{"PulseAudio.followDefault"};
};
