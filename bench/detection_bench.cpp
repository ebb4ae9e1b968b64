// Runs meeting detection's poll for a while (60 s, or the seconds given as the
// first argument) and prints the main-thread time per poll and the process's
// CPU time per minute. The hardest case is measured: the microphone is in use
// and Teams is in front, so every poll evaluates the running applications.
// Run it inside scripts/with-test-services, which provides the sound server.

#include "ProcessUsage.h"

#include "session/MeetingDetectionService.h"

#include "platform/FreedesktopNotificationCenter.h"
#include "platform/LinuxWorkspace.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/PulseAudioInputDeviceMonitor.h"
#include "platform/UserDefaults.h"
#include "support/DesktopSession.h"
#include "support/TemporaryHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>


#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(6, atoi(argv[1])) : 60;
    TemporaryHome home;
    DesktopSession desktop(DesktopSession::notificationServer | DesktopSession::display);
    if (!desktop.failure().isEmpty()) {
        std::fprintf(stderr, "desktop services: %s\n", qPrintable(desktop.failure()));
        return 1;
    }
    PulseAudioInputDeviceMonitor microphone;
    if (!microphone.hasDefaultInputDevice()) {
        std::fprintf(stderr, "no sound server: run inside scripts/with-test-services\n");
        return 1;
    }
    QProcess recorder;
    recorder.setStandardOutputFile(QProcess::nullDevice());
    recorder.start(QStringLiteral("parec"), {QStringLiteral("--device=@DEFAULT_SOURCE@")});
    const auto teams = desktop.openWindow(QStringLiteral("teams-for-linux"));
    if (teams.isEmpty() || !desktop.activate(teams)) {
        std::fprintf(stderr, "could not open the Teams window\n");
        return 1;
    }

    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("meetingDetectionEnabled"), true);
    MicrophoneAuthorization authorization(microphone);
    LinuxWorkspace workspace;
    FreedesktopNotificationCenter notifications(QDBusConnection::connectToBus(desktop.busAddress(), "bench"));
    NotificationCenter bus;
    MeetingDetectionService service(defaults, microphone, authorization, workspace, notifications, bus);

    // Time the same poll the service's own timer runs, on the same thread.
    std::vector<qint64> pollNanoseconds;
    QTimer poll;
    poll.setInterval(MeetingDetectionService::pollingInterval);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QElapsedTimer timer;
        timer.start();
        service.checkMicrophoneStatus();
        pollNanoseconds.push_back(timer.nsecsElapsed());
    });
    const double cpuStart = ProcessUsage::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    poll.start();
    QTimer::singleShot(std::chrono::seconds(seconds), &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = ProcessUsage::cpuSeconds() - cpuStart;
    const double minutes = double(wall.elapsed()) / 60000.0;
    recorder.kill();
    recorder.waitForFinished();

    std::sort(pollNanoseconds.begin(), pollNanoseconds.end());
    if (pollNanoseconds.empty())
        return 1;
    std::printf("meeting detection, %zu polls in %.0f s (microphone in use: %s, meeting: %s)\n",
                pollNanoseconds.size(), minutes * 60, microphone.isRunningSomewhere() ? "yes" : "no",
                qPrintable(service.detectedMeetingApp.value().value_or(QStringLiteral("none"))));
    std::printf("main-thread time per poll: p50 %.3f ms, max %.3f ms\n",
                double(pollNanoseconds[pollNanoseconds.size() / 2]) / 1e6,
                double(pollNanoseconds.back()) / 1e6);
    std::printf("process CPU time: %.3f s per minute (%.3f%% of one core)\n", cpu / minutes,
                cpu / (minutes * 60) * 100);
    return 0;
}
