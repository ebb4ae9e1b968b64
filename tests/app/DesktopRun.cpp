/*
 * Builds the surroundings of a test in layers, runs the test inside them and returns its result.
 * Each layer is a local object, so they come down in reverse: services, then sound, then the
 * application object, then the display. A layer that fails ends the run with 1 before the next is
 * made.
 */
#include "DesktopRun.h"

#include "app/ApplicationSetup.h"
#include "app/AppController.h"
#include "app/CompositionRoot.h"
#include "app/MainWindow.h"
#include "support/AudioHarness.h"
#include "support/DesktopSession.h"
#include "support/TemporaryHome.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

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

int inThisProcess(int argc, char** argv, QSize screen, const std::function<int(AudioHarness&)>& test,
                  const std::function<void()>& beforeServices) {
    TemporaryHome home;
    DesktopSession desktop(DesktopSession::display | DesktopSession::keepSessionBus, screen);
    qputenv("BQ_MODEL_HUB_URL", "http://127.0.0.1:9");
    if (!isUp(desktop))
        return 1;
    // Must be set before the QApplication below, which picks its platform when it is constructed.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    return runWithSound([&test, &beforeServices](AudioHarness& audio) {
        ApplicationSetup::prepare();
        if (beforeServices)
            beforeServices();
        // Lives until the test has returned and is destroyed before the sound server, which
        // runWithSound() holds.
        CompositionRoot services;
        return test(audio);
    });
}

MainWindow* shownWindow(AppController& controller) {
    controller.showWindow();
    MainWindow* window = controller.window();
    // An exposed window may not have its content yet, so the two are waited for in turn, each with
    // its own default timeout.
    if (!QTest::qWaitForWindowExposed(window) || !QTest::qWaitFor([&] { return controller.isSceneBuilt(); }))
        return nullptr;
    return window;
}

int forBuiltPrograms(int argc, char** argv, const std::function<int(AudioHarness&)>& test) {
    DesktopSession desktop(DesktopSession::display);
    if (!isUp(desktop))
        return 1;
    QCoreApplication application(argc, argv);
    return runWithSound(test);
}

} // namespace DesktopRun
