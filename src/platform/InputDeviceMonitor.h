#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Whether the default input device (the sound server's default source) exists
// and is being recorded by anyone, this process included. Answers come from
// the last state the server reported, so asking never waits on the server.
// Thread-safe.
class InputDeviceMonitor {
public:
    virtual ~InputDeviceMonitor() = default;

    // One monitor for the process, connected to the session's sound server.
    static InputDeviceMonitor& shared();

    // False when the server is unreachable or there is no default source.
    virtual bool hasDefaultInputDevice() const = 0;
    // True while the default source is running; false on any failure.
    virtual bool isRunningSomewhere() const = 0;

    // False while the server is away: "no device" then says nothing of the
    // devices it will have once it is back.
    virtual bool reachesServer() const { return true; }
    // Calls `done` once the answers are the server's as it is now: at once when
    // it answered last time; after it went away, once it answers again or
    // `patience` has passed (a sound system being restarted), on another thread.
    virtual void whenCurrent(std::chrono::milliseconds patience, std::function<void()> done) const {
        (void)patience;
        done();
    }
};
