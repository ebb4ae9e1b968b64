/*
 * Turns the threaded main loop's bare wake-ups into waits with a result. until() tests its
 * condition again after each wake, and forOperation() builds on it by making an operation's state
 * change such a wake. Both rely on wake(), which the deadline timer calls too, and both take the
 * text of a failed connection from errorOf().
 */
#include "PulseAudioWait.h"

#include <pulse/pulseaudio.h>

PulseAudioWait::PulseAudioWait(pa_threaded_mainloop* mainloop, std::chrono::milliseconds timeout)
    : m_mainloop(mainloop), m_timeout(timeout) {}

Result<void> PulseAudioWait::until(pa_context* context, const std::function<bool()>& done,
                                   const QString& what) const {
    if (done())
        return {};
    const auto deadline = std::chrono::steady_clock::now() + m_timeout;
    // The timer only wakes this wait; the clock below decides.
    pa_time_event* timer = pa_context_rttime_new(
        context, pa_rtclock_now() + pa_usec_t(std::chrono::microseconds(m_timeout).count()),
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop) { wake(loop); }, m_mainloop);
    Result<void> outcome;
    // `done` is tested before the connection and the clock, so a result that arrives together with
    // a failure or right at the deadline still counts as success.
    while (!done()) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
            outcome = errorOf(context, what);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // A timeout of 1500 ms reads as "1.5 s" in the message.
            outcome = Error{errorDomain, PA_ERR_TIMEOUT,
                            QStringLiteral("%1: the sound server did not answer within %2 s")
                                .arg(what)
                                .arg(double(m_timeout.count()) / 1000.0)};
            break;
        }
        // Releases the loop's lock while asleep, so callbacks can run, and holds it again on
        // return. Any signal on this loop ends the sleep, hence the loop around it.
        pa_threaded_mainloop_wait(m_mainloop);
    }
    if (timer)
        pa_threaded_mainloop_get_api(m_mainloop)->time_free(timer);
    return outcome;
}

Result<void> PulseAudioWait::forOperation(pa_context* context, pa_operation* operation) const {
    if (!operation)
        return errorOf(context, QStringLiteral("The sound server refused the request"));
    // Without this wake, an operation whose own callback signals nothing would leave until()
    // asleep until its deadline.
    pa_operation_set_state_callback(
        operation, [](pa_operation*, void* loop) { wake(loop); }, m_mainloop);
    auto done = until(
        context, [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
        QStringLiteral("The sound server did not answer"));
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_operation_cancel(operation);
    // Read before the unref, which may free the operation. One cancelled just above does not count
    // as completed.
    const bool completed = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    if (!done)
        return done.error();
    // until() also succeeds when the operation was cancelled elsewhere, since that too is no
    // longer running.
    if (!completed)
        return errorOf(context, QStringLiteral("The sound server did not answer"));
    return {};
}

Error PulseAudioWait::errorOf(pa_context* context, const QString& what) {
    const int code = pa_context_errno(context);
    return Error{errorDomain, code, what + QStringLiteral(": ") + QString::fromUtf8(pa_strerror(code))};
}

void PulseAudioWait::wake(void* mainloop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainloop), 0);
}

bool PulseAudioWait::isServerGone(const Error& error) {
    return error.domain == errorDomain &&
           (error.code == PA_ERR_CONNECTIONTERMINATED || error.code == PA_ERR_CONNECTIONREFUSED);
}
