#pragma once

#include "Error.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

// One connection to the sound server: a threaded main loop with its context.
// The loop's thread runs every callback of the context and of its streams.
//
// Locking: every pa_* call on context() or on a stream of it must hold Lock,
// except inside a callback, which already runs with it held. The queries below
// take the lock themselves and must not be called with it held. Every wait ends
// when the context fails, so a lost server never hangs the caller.
class PulseAudioContext {
public:
    // What the server announces about a sink or a source.
    struct Device {
        QString name;
        QString monitorSourceName; // sinks: the source that carries what the sink plays
        double sampleRate = 0;
        uint32_t channels = 0;
        bool running = false;
        bool isMonitor = false; // sources: only repeats what a sink plays
    };
    struct Defaults {
        QString sinkName;
        QString sourceName;
    };
    // A stream that plays into a sink, with the application behind it.
    struct SinkInput {
        uint32_t index = 0;
        uint32_t sinkIndex = 0;
        QString applicationName;
        QString processBinary;
        int32_t processId = -1; // -1 when the client did not say
    };

    class Lock {
    public:
        explicit Lock(const PulseAudioContext& context);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_mainloop;
    };

    // Connects without autospawning a server; fails with the server's reason.
    static Result<std::unique_ptr<PulseAudioContext>> connect(const QString& clientName);
    ~PulseAudioContext();
    PulseAudioContext(const PulseAudioContext&) = delete;
    PulseAudioContext& operator=(const PulseAudioContext&) = delete;

    pa_threaded_mainloop* mainloop() const { return m_mainloop; }
    pa_context* context() const { return m_context; }

    // The server's current default sink and source names (empty when none).
    Result<Defaults> defaults();
    Result<Device> sink(const QString& name);
    Result<Device> sink(uint32_t index);
    Result<Device> source(const QString& name);
    Result<std::vector<SinkInput>> sinkInputs();

    // With the lock held: waits for the operation, then unrefs it. Fails when the
    // context failed meanwhile or the operation was cancelled.
    Result<void> waitForOperation(pa_operation* operation);
    // The context's last error as text, with `what` in front.
    Error lastError(const QString& what) const;
    // With the lock held: true while the context is usable.
    bool isGood() const;

private:
    PulseAudioContext() = default;

    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
};
