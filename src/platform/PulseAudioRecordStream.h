#pragma once

#include "Error.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class PulseAudioContext;
struct pa_context;
struct pa_operation;
struct pa_source_info;
struct pa_stream;

// A record stream of 32-bit float samples on one source of the sound server.
// The handlers run on the context's loop thread: the data handler gets each
// fragment (copy what you keep; the memory is the server's), the failure handler
// is called once when the stream dies (its device removed, the server gone) or,
// with echo cancellation, is moved anywhere but to the filter over its source.
// Neither may throw. Destruction disconnects; no handler runs afterwards.
class PulseAudioRecordStream {
public:
    struct Options {
        QString streamName;
        QString sourceName;
        std::optional<uint32_t> monitoredSinkInput; // record only what this sink input plays
        double sampleRate = 48000;
        uint32_t channels = 2;
        // How much audio the server gathers before it sends it on: each fragment
        // wakes the server, this process and whoever the data handler hands it to.
        // Chunks are seconds long and nothing reads a level more often than ten
        // times a second, so a tenth of a second costs no liveliness.
        std::chrono::milliseconds fragmentDuration{100};
        bool echoCancel = false; // ask the server's echo-cancel filter, used where the server offers it
    };
    using DataHandler = std::function<void(const float* samples, size_t frames)>;
    using FailureHandler = std::function<void(const Error& error)>;

    // Connects on `context`'s connection and waits until the stream records, fails,
    // or the context's timeout passed. `context` must outlive the stream. Open and
    // destroy on any thread but the loop's, without the lock held.
    static Result<std::unique_ptr<PulseAudioRecordStream>>
    open(PulseAudioContext& context, const Options& options, DataHandler onData, FailureHandler onFailure);
    ~PulseAudioRecordStream();
    PulseAudioRecordStream(const PulseAudioRecordStream&) = delete;
    PulseAudioRecordStream& operator=(const PulseAudioRecordStream&) = delete;

private:
    PulseAudioRecordStream(PulseAudioContext& context, const Options& options, DataHandler onData,
                           FailureHandler onFailure);
    static void stateChanged(pa_stream* stream, void* self);
    static void readable(pa_stream* stream, size_t bytes, void* self);
    static void moved(pa_stream* stream, void* self);
    static void movedOnto(pa_context* context, const pa_source_info* source, int eol, void* self);
    // With the lock held: marks the stream failed and reports it once it has recorded.
    void fail(int code, const QString& reason);

    PulseAudioContext& m_context;
    Options m_options;
    DataHandler m_onData;
    FailureHandler m_onFailure;
    pa_context* m_connection = nullptr; // a reference of our own
    pa_stream* m_stream = nullptr;
    pa_operation* m_moveCheck = nullptr; // guarded by the loop's lock
    bool m_ready = false;  // guarded by the loop's lock
    bool m_failed = false; // guarded by the loop's lock
};
