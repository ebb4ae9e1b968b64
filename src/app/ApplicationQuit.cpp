#include "ApplicationQuit.h"

#include "session/RecordingViewModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace ApplicationQuit {

namespace {

constexpr std::chrono::milliseconds pollStep{200};

struct Quit {
    bool running = false;
    QDeadlineTimer deadline;
    bool announced = false;
};

Quit& state() {
    static Quit quit;
    return quit;
}

std::chrono::milliseconds remaining() {
    return std::chrono::milliseconds(std::max<qint64>(0, state().deadline.remainingTime()));
}

void announce() {
    state().announced = true;
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(remaining()).count();
    emit progress().waiting(QStringLiteral("Quitting once the meeting's last words are saved (at most %1 s). "
                                           "Anything still left then is transcribed at the next start.")
                                .arg(seconds));
}

void withdraw() {
    if (std::exchange(state().announced, false))
        emit progress().waiting(QString());
}

void end() {
    state().running = false;
    withdraw();
    QCoreApplication::quit();
}

// Until the meetings' owed words are in, or the limit passes.
void waitForLateResults(RecordingViewModel& session) {
    if (!session.owesLateResults() || state().deadline.hasExpired())
        return end();
    QTimer::singleShot(pollStep, QCoreApplication::instance(), [&session] { waitForLateResults(session); });
}

} // namespace

Progress& progress() {
    static Progress instance;
    return instance;
}

void request(RecordingViewModel& session, std::chrono::milliseconds limit) {
    Quit& quit = state();
    // A second request while the quit waits (a second signal at logout, say)
    // keeps its work: quitting at once would lose what the finish still adds.
    // It may only shorten the wait after the finish; the finish keeps the
    // limit it was given, so the limit first announced still holds.
    if (quit.running) {
        if (limit < remaining())
            quit.deadline.setRemainingTime(limit);
        return;
    }
    quit.running = true;
    quit.deadline.setRemainingTime(limit);
    // Told at once, while the finish still runs: its own waits may take up
    // the whole limit, and a window that stays without a word seems stuck.
    if (session.isRecording() || session.isFinishing() || session.owesLateResults())
        announce();
    session.finishBeforeQuit(
        [&session](bool saved) {
            if (!saved) {
                state().running = false;
                withdraw();
                return;
            }
            waitForLateResults(session);
        },
        remaining());
}

} // namespace ApplicationQuit
