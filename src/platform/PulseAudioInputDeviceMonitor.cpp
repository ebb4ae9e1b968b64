/*
 * Keeps three atomic flags about the default microphone in step with the sound server, so a getter
 * just loads one flag and, while disconnected, queues a reconnect. Events and such reads go
 * through scheduleRefresh(), which folds a burst into one queued refresh(); whenCurrent() calls
 * refresh() itself on the same queue. The flags are written nowhere but in refresh().
 */
#include "PulseAudioInputDeviceMonitor.h"

#include <QDeadlineTimer>

#include <pulse/pulseaudio.h>

#include <thread>

PulseAudioInputDeviceMonitor::PulseAudioInputDeviceMonitor(PulseAudioContext& context) : m_context(context) {
    // Events arrive on the server loop's thread; the refresh runs on our queue.
    m_subscription = m_context.subscribe(
        PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT | PA_SUBSCRIPTION_MASK_SERVER,
        [this] { scheduleRefresh(); });
    m_queue.sync([this] { refresh(); });
}

PulseAudioInputDeviceMonitor::~PulseAudioInputDeviceMonitor() {
    // Set first, so a whenCurrent() loop stops at its next check instead of using up its patience.
    // The empty sync then waits for the queued blocks, which still use this object.
    m_ending = true;
    m_subscription = {};
    m_queue.sync([] {});
}

bool PulseAudioInputDeviceMonitor::hasDefaultInputDevice() const {
    reconnectIfLost();
    return m_hasDefaultSource;
}

bool PulseAudioInputDeviceMonitor::isRunningSomewhere() const {
    reconnectIfLost();
    return m_running;
}

bool PulseAudioInputDeviceMonitor::reachesServer() const {
    reconnectIfLost();
    return m_connected;
}

void PulseAudioInputDeviceMonitor::whenCurrent(std::chrono::milliseconds patience,
                                               std::function<void()> done) const {
    // While connected, `done` runs on the caller's thread before this returns; otherwise it runs
    // on m_queue.
    if (m_connected)
        return done();
    m_queue.async([this, deadline = QDeadlineTimer(patience), done = std::move(done)] {
        refresh();
        // The deadline is checked before each sleep: with 250 ms and instant failures, tries come
        // at about 0, 100, 200 and 300 ms.
        while (!m_connected && !m_ending && !deadline.hasExpired()) {
            std::this_thread::sleep_for(reconnectInterval);
            refresh();
        }
        done();
    });
}

void PulseAudioInputDeviceMonitor::reconnectIfLost() const {
    if (!m_connected)
        scheduleRefresh();
}

void PulseAudioInputDeviceMonitor::scheduleRefresh() const {
    if (!m_refreshPending.exchange(true))
        m_queue.async([this] { refresh(); });
}

void PulseAudioInputDeviceMonitor::refresh() const {
    // Cleared before the reads, so an event arriving during them queues another refresh.
    m_refreshPending = false;
    bool hasDefaultSource = false;
    bool running = false;
    const auto defaults = m_context.defaults();
    if (defaults && !defaults.value().sourceName.isEmpty()) {
        const auto source = m_context.source(defaults.value().sourceName);
        // With no microphone the server makes an output's monitor the default
        // source; that repeats what is played and is no microphone.
        hasDefaultSource = source && !source.value().isMonitor;
        running = hasDefaultSource && source.value().running;
    }
    m_connected = bool(defaults);
    m_hasDefaultSource = hasDefaultSource;
    m_running = running;
}
