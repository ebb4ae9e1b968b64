#pragma once

#include <chrono>
#include <functional>

class InputDeviceMonitor;

// Microphone access. Linux grants audio to every program alike, so access is
// "authorized" whenever there is a microphone to record (the sound server is
// reachable and has a default source) and "denied" otherwise.
class MicrophoneAuthorization {
public:
    enum class Status { notDetermined, restricted, denied, authorized };

    // How long asking waits for a sound server that went away to answer again.
    static constexpr std::chrono::milliseconds serverWait{10000};

    explicit MicrophoneAuthorization(const InputDeviceMonitor& inputDevice);

    static MicrophoneAuthorization& shared();

    Status authorizationStatus() const;
    // Whether the sound server answers; without it there is no microphone to grant.
    bool reachesSoundServer() const;
    // There is no prompt to show: the answer is whether there is a microphone.
    // While the server answers, it is given at once on the calling thread; while
    // it is away (restarting, say), on another thread once it answers again or
    // serverWait has passed, so a start made just after a restart finds the
    // microphone the server brings back.
    void requestAccess(const std::function<void(bool granted)>& completion) const;

private:
    const InputDeviceMonitor& m_inputDevice;
};
