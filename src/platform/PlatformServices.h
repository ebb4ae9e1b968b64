#pragma once

#include "SharedInstance.h"

class InputDeviceMonitor;
class MicrophoneAuthorization;
class NotificationCenter;
class PulseAudioContext;
class SettingsFileWriter;
class UserDefaults;
class UserNotificationCenter;
class Workspace;

// The platform's services of the process, each registered as its type's
// shared() and made at its first ask, after what it uses: the settings file's
// writer; the user's settings (UserDefaults::standard(), "defaults.json" in the
// configuration folder); the command bus (NotificationCenter); the desktop's
// notifications (UserNotificationCenter) and applications (Workspace); the default input device
// (InputDeviceMonitor) over the sound-server connection it is given, and the microphone's access
// (MicrophoneAuthorization) on it.
//
// Destroyed in the reverse order: the user's settings flush, then the writer
// writes whatever else is pending. Made by the composition root; every test
// program makes one of its own. Main thread only.
class PlatformServices {
public:
    // `soundServer` outlives these services.
    explicit PlatformServices(PulseAudioContext& soundServer);
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

private:
    SharedInstance<SettingsFileWriter>::Owner m_settingsFileWriter;
    SharedInstance<UserDefaults>::Owner m_defaults;
    SharedInstance<NotificationCenter>::Owner m_commandBus;
    SharedInstance<UserNotificationCenter>::Owner m_userNotifications;
    SharedInstance<Workspace>::Owner m_workspace;
    SharedInstance<InputDeviceMonitor>::Owner m_inputDevice;
    SharedInstance<MicrophoneAuthorization>::Owner m_microphone;
};
