#include "PulseAudioInputDeviceMonitor.h"

#include "PulseAudioContext.h"

#include <pulse/pulseaudio.h>

InputDeviceMonitor& InputDeviceMonitor::shared() {
    static auto* monitor = new PulseAudioInputDeviceMonitor; // lives as long as the process
    return *monitor;
}

PulseAudioInputDeviceMonitor::PulseAudioInputDeviceMonitor() {
    m_queue.sync([this] { refresh(); });
}

PulseAudioInputDeviceMonitor::~PulseAudioInputDeviceMonitor() {
    m_queue.sync([this] { m_context.reset(); });
}

bool PulseAudioInputDeviceMonitor::hasDefaultInputDevice() const {
    scheduleRefresh();
    return m_hasDefaultSource;
}

bool PulseAudioInputDeviceMonitor::isRunningSomewhere() const {
    scheduleRefresh();
    return m_running;
}

void PulseAudioInputDeviceMonitor::scheduleRefresh() const {
    if (!m_refreshPending.exchange(true))
        m_queue.async([this] { refresh(); });
}

bool PulseAudioInputDeviceMonitor::connect() const {
    if (m_context) {
        PulseAudioContext::Lock lock(*m_context);
        if (m_context->isGood())
            return true;
    }
    m_context.reset();
    auto connected = PulseAudioContext::connect(QStringLiteral("BrindleQuorum meeting detection"));
    if (!connected)
        return false;
    m_context = std::move(connected.value());
    PulseAudioContext::Lock lock(*m_context);
    // Events arrive on the server loop's thread; the refresh runs on our queue.
    pa_context_set_subscribe_callback(
        m_context->context(),
        [](pa_context*, pa_subscription_event_type_t, uint32_t, void* monitor) {
            static_cast<const PulseAudioInputDeviceMonitor*>(monitor)->scheduleRefresh();
        },
        const_cast<PulseAudioInputDeviceMonitor*>(this));
    if (auto* operation = pa_context_subscribe(
            m_context->context(),
            pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
            nullptr))
        pa_operation_unref(operation);
    return true;
}

void PulseAudioInputDeviceMonitor::refresh() const {
    m_refreshPending = false;
    bool hasDefaultSource = false;
    bool running = false;
    if (connect()) {
        const auto defaults = m_context->defaults();
        if (defaults && !defaults.value().sourceName.isEmpty()) {
            const auto source = m_context->source(defaults.value().sourceName);
            // With no microphone the server makes an output's monitor the default
            // source; that repeats what is played and is no microphone.
            hasDefaultSource = source && !source.value().isMonitor;
            running = hasDefaultSource && source.value().running;
        }
    }
    m_hasDefaultSource = hasDefaultSource;
    m_running = running;
}
