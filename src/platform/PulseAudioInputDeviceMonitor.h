#pragma once

#include "InputDeviceMonitor.h"

#include "PulseAudioContext.h"
#include "SerialQueue.h"

#include <atomic>

// The input-device monitor over the shared sound-server connection. The
// server's source, record-stream and server events (a stream appearing or going,
// a new default) refresh the state on a queue of its own; reads answer from the
// last state at once and never ask the server. A lost server counts as no
// device, and the next read reconnects in the background; whenCurrent() waits
// for the reconnection on that queue, trying again every reconnectInterval.
class PulseAudioInputDeviceMonitor : public InputDeviceMonitor {
public:
    // Subscribes and reads the state once before returning, so the first answers
    // are already true ones (it fails at once without a server, and waits no
    // longer than the connection's timeout for a server that does not answer).
    // `context` outlives the monitor.
    explicit PulseAudioInputDeviceMonitor(PulseAudioContext& context);
    ~PulseAudioInputDeviceMonitor() override;
    PulseAudioInputDeviceMonitor(const PulseAudioInputDeviceMonitor&) = delete;
    PulseAudioInputDeviceMonitor& operator=(const PulseAudioInputDeviceMonitor&) = delete;

    static constexpr std::chrono::milliseconds reconnectInterval{100};

    bool hasDefaultInputDevice() const override;
    bool isRunningSomewhere() const override;
    bool reachesServer() const override;
    void whenCurrent(std::chrono::milliseconds patience, std::function<void()> done) const override;

private:
    // Reads are const for callers but reconnect a lost server.
    void reconnectIfLost() const;
    void scheduleRefresh() const;
    void refresh() const; // on m_queue

    PulseAudioContext& m_context;
    mutable SerialQueue m_queue{"InputDeviceMonitor"};
    mutable std::atomic<bool> m_hasDefaultSource{false};
    mutable std::atomic<bool> m_running{false};
    mutable std::atomic<bool> m_connected{false};
    mutable std::atomic<bool> m_refreshPending{false};
    // Set as the monitor ends: a wait for the server gives up.
    std::atomic<bool> m_ending{false};
    // Last, so no event arrives while the state above goes away.
    PulseAudioContext::Subscription m_subscription;
};
