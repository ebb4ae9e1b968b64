/*
 * Ties each service type to the factory that makes its concrete class.
 */
#include "PlatformServices.h"

#include "FreedesktopNotificationCenter.h"
#include "LinuxWorkspace.h"
#include "MicrophoneAuthorization.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "PulseAudioInputDeviceMonitor.h"
#include "SettingsFileWriter.h"
#include "UserDefaults.h"

#include <QDir>

// The factories run later, at the first ask, so what they capture, `this` and the sound server,
// must still be alive then.
PlatformServices::PlatformServices(PulseAudioContext& soundServer)
    : m_settingsFileWriter([] { return std::make_unique<SettingsFileWriter>(); }), m_defaults([this] {
          // Asking for the writer here makes it before the settings, which are declared after it
          // and so are destroyed first.
          return std::make_unique<UserDefaults>(
              m_settingsFileWriter.get(),
              QDir(Paths::configDirectory()).filePath(QStringLiteral("defaults.json")));
      }),
      m_commandBus([] { return std::make_unique<NotificationCenter>(); }),
      m_userNotifications([] { return std::make_unique<FreedesktopNotificationCenter>(); }),
      m_workspace([] { return std::make_unique<LinuxWorkspace>(); }),
      m_inputDevice([&soundServer] { return std::make_unique<PulseAudioInputDeviceMonitor>(soundServer); }),
      m_microphone([this] { return std::make_unique<MicrophoneAuthorization>(m_inputDevice.get()); }) {}

PlatformServices::~PlatformServices() = default;
