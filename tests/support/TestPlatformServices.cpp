// The services of every test program, registered as the composition root
// registers them in the application: each made at its first ask (so the
// settings open in the test's home as it is then) and ended with the
// application object; the sound-server connection at once and for the rest of
// the process, as the server it reaches is chosen at each connection; the
// keychain's cache and queue (the root's too). A testbed registers its own
// over them for as long as it lives.
#include "ai/KeychainManager.h"
#include "audio/AudioSourceManager.h"
#include "platform/PlatformServices.h"
#include "platform/PulseAudioContext.h"
#include "platform/SharedInstance.h"

#include <QCoreApplication>

#include <memory>
#include <utility>

namespace {

struct TestServices {
    PlatformServices platform{PulseAudioContext::shared()};
    KeychainManager::Owner keychain;
    SharedInstance<AudioSourceManager>::Owner audioSources{
        [] { return std::make_unique<AudioSourceManager>(PulseAudioContext::shared()); }};
};

TestServices* services = nullptr;

void registerServices() {
    new SharedInstance<PulseAudioContext>::Registration(*new PulseAudioContext);
    services = new TestServices;
    qAddPostRoutine([] { delete std::exchange(services, nullptr); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerServices)
