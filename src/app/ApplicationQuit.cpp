#include "ApplicationQuit.h"

#include "session/RecordingViewModel.h"

#include <QCoreApplication>

namespace ApplicationQuit {

namespace {

struct Quit {
    bool running = false;
    bool announced = false;
};

Quit& state() {
    static Quit quit;
    return quit;
}

void announce(std::chrono::milliseconds limit) {
    state().announced = true;
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(limit).count();
    emit progress().waiting(QStringLiteral("Quitting once the meeting's last words are saved (at most %1 s). "
                                           "Anything still left then is transcribed at the next start.")
                                .arg(seconds));
}

void withdraw() {
    if (std::exchange(state().announced, false))
        emit progress().waiting(QString());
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
    // It only brings the end forward when its limit is sooner; the limit
    // first announced still holds.
    if (quit.running)
        return session.finishBeforeQuit({}, limit);
    quit.running = true;
    // Told at once, while the finish still runs: its own waits may take up
    // the whole limit, and a window that stays without a word seems stuck.
    if (session.isRecording() || session.isFinishing() || session.owesLateResults())
        announce(limit);
    session.finishBeforeQuit(
        [](bool saved) {
            state().running = false;
            if (!saved)
                return withdraw();
            // Gone with the event loop, not a turn before it ends.
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &progress(), &withdraw,
                             Qt::SingleShotConnection);
            QCoreApplication::quit();
        },
        limit);
}

} // namespace ApplicationQuit
