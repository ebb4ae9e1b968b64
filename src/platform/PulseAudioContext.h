#pragma once

#include "Error.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class PulseAudioWait;
struct pa_threaded_mainloop;
struct pa_context;

// The one connection of the process to the sound server: a threaded main loop
// (one thread, started at construction) and the context on it. Every stream and
// query of the application goes through it. The connection is made on first use
// and made again on the next use after it was lost (server restarted or gone);
// streams on a lost connection fail through their own state callback.
//
// Threads and locking: the loop's thread runs every callback of the context and
// of its streams, with the loop's lock held. Any other thread calls pa_* functions
// on connection() or on a stream of it only while holding Lock (the lock is
// recursive). The queries and subscribe() take the lock themselves and may be
// called from any thread except the loop's, with or without it. Every wait ends
// at the latest after timeout(), or as soon as the connection fails, with an
// error that names the cause; so a hanging server never blocks a caller longer.
//
// Lifetime: outlives every stream and subscription made on it. The application's
// composition root makes one at start-up (SoundServerConnection) and hands it to
// whatever uses it; a test program registers one for shared().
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

    // Ends a subscription when destroyed; not from inside a handler.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription();

    private:
        friend class PulseAudioContext;
        PulseAudioContext* m_owner = nullptr;
        uint64_t m_id = 0;
    };

    static constexpr std::chrono::milliseconds defaultTimeout{5000};

    // Connects without autospawning a server, to the session's server (PULSE_SERVER
    // and the client configuration say which), on first use.
    explicit PulseAudioContext(const QString& clientName = QStringLiteral("BrindleQuorum"),
                               std::chrono::milliseconds timeout = defaultTimeout);
    ~PulseAudioContext();
    PulseAudioContext(const PulseAudioContext&) = delete;
    PulseAudioContext& operator=(const PulseAudioContext&) = delete;

    // The connection a test program registered (SharedInstance); the application
    // registers none. Asking with none registered ends the program. Thread-safe.
    static PulseAudioContext& shared();

    pa_threaded_mainloop* mainloop() const { return m_mainloop; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // With the lock held: the connected context, connecting first when there is
    // none or the last one was lost. Fails with the server's reason, or when the
    // server did not accept within timeout().
    Result<pa_context*> connection();

    // The waits on this connection's loop, each ending at timeout() at the latest.
    PulseAudioWait wait() const;

    // The server's current default sink and source names (empty when none).
    Result<Defaults> defaults();
    Result<Device> sink(const QString& name);
    Result<Device> sink(uint32_t index);
    Result<Device> source(const QString& name);
    Result<std::vector<SinkInput>> sinkInputs();

    // Calls `onChange` on the loop's thread (lock held; it must only hand work on,
    // never wait for the server) for every server event in `mask` (a
    // pa_subscription_mask_t), and when the connection is made or lost. Events of
    // a connection come only once it is made, by any use.
    [[nodiscard]] Subscription subscribe(uint32_t mask, std::function<void()> onChange);

private:
    struct Subscriber {
        uint64_t id;
        uint32_t mask;
        std::function<void()> onChange;
    };

    static void stateChanged(pa_context* context, void* self);
    void releaseConnection(); // lock held
    // Lock held: calls every subscriber whose mask meets `facilities` (all: a connection change).
    void notifySubscribers(uint32_t facilities = ~0u);
    void sendSubscriptionMask(); // lock held
    void unsubscribe(uint64_t id);
    template <class Answer, class Ask>
    Result<Answer> query(Ask ask);

    const QString m_clientName;
    const std::chrono::milliseconds m_timeout;
    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;         // lock held
    QByteArray m_server;                     // lock held: PULSE_SERVER when m_context was made
    bool m_wasReady = false;                 // lock held: m_context reached READY
    std::list<Subscriber> m_subscribers;     // lock held
    uint64_t m_nextSubscriber = 1;           // lock held
};
