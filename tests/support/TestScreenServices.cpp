// The screens' light or dark in every test program that shows one, registered
// as the composition root registers it: made at its first ask, light unless a
// test gives it a scheme, and ended with the application object.
#include "platform/SharedInstance.h"
#include "ui/components/Appearance.h"

#include <QCoreApplication>

#include <memory>
#include <utility>

namespace {

SharedInstance<Appearance>::Owner* appearance = nullptr;

void registerScreenServices() {
    appearance = new SharedInstance<Appearance>::Owner([] { return std::make_unique<Appearance>(); });
    qAddPostRoutine([] { delete std::exchange(appearance, nullptr); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerScreenServices)
