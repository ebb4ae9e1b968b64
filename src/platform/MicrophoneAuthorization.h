#pragma once

#include <functional>

class InputDeviceMonitor;

// Microphone access. Linux grants audio to every program alike, so access is
// "authorized" whenever there is a microphone to record (the sound server is
// reachable and has a default source) and "denied" otherwise.
class MicrophoneAuthorization {
public:
    enum class Status { notDetermined, restricted, denied, authorized };

    explicit MicrophoneAuthorization(const InputDeviceMonitor& inputDevice);

    static MicrophoneAuthorization& shared();

    Status authorizationStatus() const;
    // There is no prompt to show: the answer is the current status, given at
    // once on the calling thread.
    void requestAccess(const std::function<void(bool granted)>& completion) const;

private:
    const InputDeviceMonitor& m_inputDevice;
};
