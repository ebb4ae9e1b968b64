#pragma once

#include <QSize>

#include <functional>

class AppController;
class AudioHarness;
class MainWindow;

// The desktop a test of the whole application runs on: a private X display
// with a window manager, a sound server with a microphone and speakers, and
// model downloads that fail at once instead of going to the internet. Each
// function makes it, runs `test` (which runs the test object and returns what
// QTest::qExec returns) and returns its result; when the desktop or the sound
// server does not come up, it says why and returns 1 without running the test.
namespace DesktopRun {

// The application object in this process, in a fresh home, on the test
// services' bus (its keyring is unlocked); `screen` is the display's size.
// `beforeServices`, when given, runs once the application object exists and
// before the application's services are made (which read the environment then).
int inThisProcess(int argc, char** argv, QSize screen, const std::function<int(AudioHarness&)>& test,
                  const std::function<void()>& beforeServices = {});
// Shows the application's window; the window once it is exposed and its
// content is built, else null.
MainWindow* shownWindow(AppController& controller);
// The built program in processes the test starts (see BuiltProgram), on a bus
// of the test's own so the application's name belongs to those programs alone.
int forBuiltPrograms(int argc, char** argv, const std::function<int(AudioHarness&)>& test);

} // namespace DesktopRun
