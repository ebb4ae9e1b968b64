#pragma once

#include "Error.h"

#include <chrono>
#include <functional>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

// Waits on a threaded main loop that end at a deadline or as soon as the
// connection fails, each with an error that names the cause. Called with the
// loop's lock held, never on the loop's own thread.
class PulseAudioWait {
public:
    PulseAudioWait(pa_threaded_mainloop* mainloop, std::chrono::milliseconds timeout);

    // Until `done` is true. Fails when `context` failed first, or at the
    // deadline (the timeout from now), with `what` in front.
    Result<void> until(pa_context* context, const std::function<bool()>& done, const QString& what) const;
    // Until the operation ends, then unrefs it (cancelled when it did not end,
    // so its callback never comes).
    Result<void> forOperation(pa_context* context, pa_operation* operation) const;

    // The context's last error as text, with `what` in front.
    static Error errorOf(pa_context* context, const QString& what);
    // What the sound server's errors are filed under.
    static inline const QString errorDomain = QStringLiteral("PulseAudio");
    // The error says the sound server itself went away or cannot be reached.
    static bool isServerGone(const Error& error);
    // Wakes the waits on `mainloop` (a pa_threaded_mainloop*), from the loop's thread.
    static void wake(void* mainloop);

private:
    pa_threaded_mainloop* m_mainloop;
    std::chrono::milliseconds m_timeout;
};
