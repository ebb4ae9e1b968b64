// Runs meeting detection's poll for a while (60 s, or the seconds given as the
// first argument) and prints the main-thread time per poll and the process's
// CPU time per minute. The hardest case is measured: the microphone is in use
// and Teams is in front, so every poll evaluates the running applications.
// A poll's main-thread time is all the main thread handles from that poll to
// the next: the poll itself and what it hands on to later turns (the evaluation
// once the processes have been read, the outcome, the notification).
// Run it inside scripts/with-test-services, which provides the sound server.

#include "ProcessUsage.h"

#include "session/MeetingDetectionService.h"

#include "platform/FreedesktopNotificationCenter.h"
#include "platform/LinuxWorkspace.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/PulseAudioInputDeviceMonitor.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/DesktopSession.h"
#include "support/TemporaryHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Adds up the time the main thread spends handling events.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (QThread::currentThread() != thread() || m_depth > 0)
            return QCoreApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const bool handled = QCoreApplication::notify(receiver, event);
        busyNanoseconds += timer.nsecsElapsed();
        --m_depth;
        return handled;
    }

    qint64 busyNanoseconds = 0;

private:
    int m_depth = 0;
};

} // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(6, atoi(argv[1])) : 60;
    TemporaryHome home;
    DesktopSession desktop(DesktopSession::notificationServer | DesktopSession::display);
    if (!desktop.failure().isEmpty()) {
        std::fprintf(stderr, "desktop services: %s\n", qPrintable(desktop.failure()));
        return 1;
    }
    PulseAudioInputDeviceMonitor microphone(PulseAudioContext::shared());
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

    // Detection stays switched off, so its own timer does not poll as well: the
    // bench's timer runs the same poll, one per interval.
    UserDefaults defaults(SettingsFileWriter::shared(), home.filePath(QStringLiteral("defaults.json")));
    MicrophoneAuthorization authorization(microphone);
    LinuxWorkspace workspace;
    FreedesktopNotificationCenter notifications(QDBusConnection::connectToBus(desktop.busAddress(), "bench"));
    NotificationCenter bus;
    MeetingDetectionService service(defaults, microphone, authorization, workspace, notifications, bus);

    // Each tick closes the previous poll's interval and runs the next poll. The
    // tick's own event is counted when it returns, so it falls in its interval.
    std::vector<qint64> pollNanoseconds;
    std::optional<qint64> intervalStart;
    QTimer poll;
    poll.setInterval(MeetingDetectionService::pollingInterval);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (intervalStart)
            pollNanoseconds.push_back(app.busyNanoseconds - *intervalStart);
        intervalStart = app.busyNanoseconds;
        service.checkMicrophoneStatus();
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
