#pragma once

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
};
