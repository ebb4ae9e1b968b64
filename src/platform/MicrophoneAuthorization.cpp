/*
 * Derives microphone access from whether the input device monitor sees a default input. Nothing is
 * stored here, so each question gets the monitor's current answer.
 */
#include "MicrophoneAuthorization.h"

#include "InputDeviceMonitor.h"
#include "SharedInstance.h"

MicrophoneAuthorization::MicrophoneAuthorization(const InputDeviceMonitor& inputDevice)
    : m_inputDevice(inputDevice) {}

MicrophoneAuthorization& MicrophoneAuthorization::shared() {
    return SharedInstance<MicrophoneAuthorization>::get("MicrophoneAuthorization");
}

MicrophoneAuthorization::Status MicrophoneAuthorization::authorizationStatus() const {
    return m_inputDevice.hasDefaultInputDevice() ? Status::authorized : Status::denied;
}

bool MicrophoneAuthorization::reachesSoundServer() const {
    return m_inputDevice.reachesServer();
}

void MicrophoneAuthorization::requestAccess(const std::function<void(bool)>& completion) const {
    // The wait runs on the monitor, which ends it before going; this object may go first.
    const InputDeviceMonitor& device = m_inputDevice;
    // The completion is captured by copy, since the caller's reference may be gone when the wait
    // ends. The device is looked up only then, not when the request is made.
    device.whenCurrent(serverWait, [&device, completion] { completion(device.hasDefaultInputDevice()); });
}
