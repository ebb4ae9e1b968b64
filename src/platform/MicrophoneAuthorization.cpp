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

void MicrophoneAuthorization::requestAccess(const std::function<void(bool)>& completion) const {
    completion(authorizationStatus() == Status::authorized);
}
