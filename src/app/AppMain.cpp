#include "AppMain.h"

#include "AppController.h"
#include "AppDelegate.h"
#include "ApplicationQuit.h"
#include "ApplicationSetup.h"
#include "CompositionRoot.h"
#include "LaunchRequest.h"
#include "SingleInstance.h"

#include "platform/TerminationSignalWatcher.h"

#include <QApplication>

namespace AppMain {

int run(int argc, char** argv, const std::function<void()>& started) {
    QApplication application(argc, argv);
    if (started)
        started();
    // A second launch hands its request to the running instance and ends.
    const LaunchRequest launch = LaunchRequest::fromArguments(QApplication::arguments());
    SingleInstance instance;
    if (const auto claim = instance.claim(launch); claim != SingleInstance::Claim::primary)
        return claim == SingleInstance::Claim::handedOver ? 0 : 1;
    ApplicationSetup::prepare();
    CompositionRoot root;
    // A logout, a closed terminal or Ctrl+C ends the program as its Quit does,
    // saving the meeting in progress and the open notes first.
    const TerminationSignalWatcher endingSignals(
        [&root](int) { ApplicationQuit::request(root.session(), ApplicationQuit::signalLimit); });
    AppController controller(root.services());
    AppDelegate delegate(controller, instance.service(), root.services(), root.updateManager());
    delegate.applicationDidFinishLaunching(launch);
    return QApplication::exec();
}

} // namespace AppMain
