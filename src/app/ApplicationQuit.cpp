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

void end() {
    state().running = false;
    if (std::exchange(state().announced, false))
        emit progress().waiting(QString());
    QCoreApplication::quit();
}

// Until the meetings' owed words are in, or the limit passes.
void waitForLateResults(RecordingViewModel& session) {
    if (!session.owesLateResults() || state().deadline.hasExpired())
        return end();
    if (!std::exchange(state().announced, true)) {
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(remaining()).count();
        emit progress().waiting(
            QStringLiteral("Saving the meeting's last words before quitting (at most %1 s). "
                           "Anything still left is transcribed at the next start.")
                .arg(seconds));
    }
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
    // It may only shorten the wait.
    if (quit.running) {
        if (limit < remaining())
            quit.deadline.setRemainingTime(limit);
        return;
    }
    quit.running = true;
    quit.deadline.setRemainingTime(limit);
    session.finishBeforeQuit(
        [&session](bool saved) {
            if (!saved) {
                state().running = false;
                return;
            }
            waitForLateResults(session);
        },
        remaining());
}

} // namespace ApplicationQuit
