// What a user does with the AI provider settings, timed on the main thread: the
// start (the selected provider's key is read), switching to two other providers
// (their keys are read), typing a key (saved once typing stops), clearing one,
// and the transcription service asking for a key from its own thread. A 1 ms
// heartbeat on the main thread measures the longest time the thread was busy.
//
// Each run is a child process, so the keychain cache starts cold: three runs
// against the test keyring (run this inside scripts/with-test-services), and one
// against a Secret Service that holds every call 250 ms and then fails, as a
// keyring waiting behind its unlock prompt would. An idle run, with the same
// heartbeat and no keychain use, shows what the machine itself adds.

#include "ai/OpenAIManager.h"
#include "platform/Keychain.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/StalledSessionBus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString service = QStringLiteral("BrindleQuorum");
const QStringList accounts = {QStringLiteral("OpenAIAPIKey"), QStringLiteral("OpenRouterAPIKey"),
                              QStringLiteral("LMStudioAPIToken")};

void runEventsFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// The longest gap between two ticks of a 1 ms main-thread timer.
class Heartbeat {
public:
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double gap = double(m_sinceLastTick.nsecsElapsed()) / 1e6;
            m_longest = std::max(m_longest, gap);
            m_over5ms += gap > 5 ? 1 : 0;
            m_sinceLastTick.start();
        });
        m_sinceLastTick.start();
        m_timer.start();
    }
    double longestMs() const { return m_longest; }
    int eventsOver5ms() const { return m_over5ms; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLastTick;
    double m_longest = 0;
    int m_over5ms = 0;
};

struct Stalls {
    double longestMs = 0;
    int over5ms = 0;
    double longestCallMs = 0;
};

// The longest of the direct calls timed with it.
class CallTimer {
public:
    void operator()(const std::function<void()>& call) {
        QElapsedTimer timer;
        timer.start();
        call();
        m_longest = std::max(m_longest, double(timer.nsecsElapsed()) / 1e6);
    }
    double longestMs() const { return m_longest; }

private:
    double m_longest = 0;
};

// One run in this process; prints the longest stall in milliseconds, the number
// of main-thread events over 5 ms and the longest direct call in milliseconds.
int runOnce(bool idle) {
    // The settings file is written on the main thread with a sync to disk; kept in
    // memory here, so that what is measured is the keychain's share.
    QTemporaryDir home(QStringLiteral("/dev/shm/keychain_bench-XXXXXX"));
    UserDefaults defaults(SettingsFileWriter::shared(), home.filePath(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("selectedProvider"), QStringLiteral("OpenAI"));
    // Stored behind the manager's back, so its cache starts empty.
    for (const auto& account : accounts)
        (void)Keychain::add(service, account, "sk-bench-" + account.toUtf8() + "-0123456789");

    Heartbeat heartbeat;
    runEventsFor(50ms);
    if (idle) {
        runEventsFor(2000ms);
        std::printf("%.2f %d 0\n", heartbeat.longestMs(), heartbeat.eventsOver5ms());
        return 0;
    }
    CallTimer timed;
    std::unique_ptr<OpenAIManager> manager;
    timed([&] {
        manager = std::make_unique<OpenAIManager>(defaults, OnDeviceLanguageModel::systemDefault(),
                                                  [] { return std::nullopt; });
    });
    runEventsFor(100ms);
    // The transcription service's own thread asks for a key that has not been read yet.
    std::atomic<bool> asked = false;
    std::thread worker([&] {
        (void)manager->apiKey(APIProvider::lmStudio);
        asked = true;
    });
    while (!asked)
        runEventsFor(5ms);
    worker.join();
    timed([&] { manager->selectedProvider = APIProvider::openRouter; });
    runEventsFor(100ms);
    timed([&] { manager->selectedProvider = APIProvider::lmStudio; });
    runEventsFor(100ms);
    for (const auto* typed : {"sk-", "sk-typed-", "sk-typed-0123456789"}) {
        manager->m_apiKey = QString::fromLatin1(typed);
        runEventsFor(100ms);
    }
    runEventsFor(800ms); // the typed key is saved in here
    timed([&] { manager->clearCredential(APIProvider::openRouter); });
    runEventsFor(300ms);
    manager.reset();
    runEventsFor(50ms);
    std::printf("%.2f %d %.2f\n", heartbeat.longestMs(), heartbeat.eventsOver5ms(), timed.longestMs());
    for (const auto& account : accounts)
        (void)Keychain::remove(service, account);
    return 0;
}

// Runs this program again as a child and returns the stalls it printed.
Stalls childRun(const QString& mode, const QStringList& environment = {}) {
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    for (const auto& entry : environment)
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {mode});
    child.waitForFinished(120000);
    const auto figures = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    return {figures.value(0).toDouble(), figures.value(1).toInt(), figures.value(2).toDouble()};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--run")) ||
        app.arguments().contains(QStringLiteral("--idle")))
        return runOnce(app.arguments().contains(QStringLiteral("--idle")));
    if (!qEnvironmentVariableIsSet("BQ_IN_TEST_SESSION")) {
        std::fprintf(stderr, "Run inside scripts/with-test-services: it rewrites the keyring's items.\n");
        return 1;
    }
    const auto print = [](const char* label, const Stalls& stalls) {
        std::printf(
            "%-40s longest main-thread stall %7.2f ms, events over 5 ms: %2d, longest call %7.2f ms\n", label,
            stalls.longestMs, stalls.over5ms, stalls.longestCallMs);
    };
    const QString run = QStringLiteral("--run");
    print("idle, no keychain use:", childRun(QStringLiteral("--idle")));
    for (const char* label : {"test keyring, run 1:", "test keyring, run 2:", "test keyring, run 3:"})
        print(label, childRun(run));
    StalledSessionBus stalled(250ms);
    print("Secret Service hanging 250 ms per call:",
          childRun(run, {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + stalled.address()}));
    std::printf("(%d calls reached the hanging service)\n", stalled.connections());
    return 0;
}
