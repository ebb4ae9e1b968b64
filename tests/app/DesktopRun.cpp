#include "DesktopRun.h"

#include "app/ApplicationSetup.h"
#include "app/CompositionRoot.h"
#include "support/AudioHarness.h"
#include "support/DesktopSession.h"
#include "support/TemporaryHome.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

namespace DesktopRun {

namespace {

bool isUp(const DesktopSession& desktop) {
    if (desktop.failure().isEmpty())
        return true;
    fprintf(stderr, "No desktop for the run: %s\n", qPrintable(desktop.failure()));
    return false;
}

int runWithSound(const std::function<int(AudioHarness&)>& test) {
    AudioHarness audio;
    if (!audio.isReady()) {
        fprintf(stderr, "No sound server for the run.\n");
        return 1;
    }
    return test(audio);
}

} // namespace

int inThisProcess(int argc, char** argv, QSize screen, const std::function<int(AudioHarness&)>& test) {
    TemporaryHome home;
    DesktopSession desktop(DesktopSession::display | DesktopSession::keepSessionBus, screen);
    qputenv("BQ_MODEL_HUB_URL", "http://127.0.0.1:9");
    if (!isUp(desktop))
        return 1;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    return runWithSound([&test](AudioHarness& audio) {
        ApplicationSetup::prepare();
        CompositionRoot services;
        return test(audio);
    });
}

int forBuiltPrograms(int argc, char** argv, const std::function<int(AudioHarness&)>& test) {
    DesktopSession desktop(DesktopSession::display);
    if (!isUp(desktop))
        return 1;
    QCoreApplication application(argc, argv);
    return runWithSound(test);
}

} // namespace DesktopRun
