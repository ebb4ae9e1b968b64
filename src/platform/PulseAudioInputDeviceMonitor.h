#pragma once

#include "InputDeviceMonitor.h"

#include "SerialQueue.h"

#include <atomic>
#include <memory>

class PulseAudioContext;

// The input-device monitor over one persistent sound-server connection. The
// server's source and server events, and every read, refresh the state on a
// queue of its own; reads answer from the last state at once. A lost server
// counts as no device, and the next read reconnects in the background.
class PulseAudioInputDeviceMonitor : public InputDeviceMonitor {
public:
    // Connects and reads the state once before returning, so the first answers
    // are already true ones (a local call; it fails at once without a server).
    PulseAudioInputDeviceMonitor();
    ~PulseAudioInputDeviceMonitor() override;
    PulseAudioInputDeviceMonitor(const PulseAudioInputDeviceMonitor&) = delete;
    PulseAudioInputDeviceMonitor& operator=(const PulseAudioInputDeviceMonitor&) = delete;

    bool hasDefaultInputDevice() const override;
    bool isRunningSomewhere() const override;

private:
    // Reads are const for callers but keep the state fresh.
    void scheduleRefresh() const;
    void refresh() const; // on m_queue
    bool connect() const; // on m_queue

    mutable SerialQueue m_queue{"InputDeviceMonitor"};
    mutable std::unique_ptr<PulseAudioContext> m_context; // used on m_queue only
    mutable std::atomic<bool> m_hasDefaultSource{false};
    mutable std::atomic<bool> m_running{false};
    mutable std::atomic<bool> m_refreshPending{false};
};
