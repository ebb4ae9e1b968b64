#include "ApplicationQuit.h"

#include "session/RecordingViewModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace ApplicationQuit {

namespace {

struct Quit {
    bool running = false;
    // The window shows what the quit waits for.
    bool told = false;
    // The end of the limit of the quit asked for last.
    std::optional<QDeadlineTimer> deadline;
};

Quit& state() {
    static Quit quit;
    return quit;
}

void tell(const QString& text) {
    state().told = !text.isEmpty();
    emit progress().waiting(text);
}

void withdraw() {
    if (state().told)
        tell(QString());
}

QString waitingText(std::chrono::milliseconds limit) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(limit).count();
    return QStringLiteral("Quitting once the meeting's last words are saved (at most %1 s). "
                          "Anything still left then is transcribed at the next start.")
        .arg(seconds);
}

// Why the quit did not end the program: it keeps the meeting the session
// could not save, whose cause the session tells.
QString calledOffText(const RecordingViewModel& session) {
    if (session.isFinishing())
        return QStringLiteral("BrindleQuorum did not quit: the notes database has not finished saving the meeting, "
                              "and quitting now could lose it. Quit again once the meeting is saved.");
    return QStringLiteral("BrindleQuorum did not quit: the meeting could not be saved, and quitting now would lose "
                          "it. Fix what stopped the save, then quit again.");
}

} // namespace

Progress& progress() {
    static Progress instance;
    return instance;
}

void request(RecordingViewModel& session, std::chrono::milliseconds limit) {
    Quit& quit = state();
    // Counted from the request, whatever the quit waits for; a sooner one brings it forward.
    const QDeadlineTimer deadline(limit);
    if (!quit.deadline || deadline < *quit.deadline)
        quit.deadline = deadline;
    // A second request while the quit waits (a second signal at logout, say)
    // keeps its work: quitting at once would lose what the finish still adds.
    // It only brings the end forward when its limit is sooner; the limit
    // first announced still holds.
    if (quit.running)
        return session.finishBeforeQuit({}, limit);
    quit.running = true;
    quit.deadline = deadline;
    // Told at once, while the finish still runs: its own waits may take up
    // the whole limit, and a window that stays without a word seems stuck.
    if (session.isRecording() || session.isFinishing() || session.holdsStoppedMeeting() ||
        session.owesLateResults())
        tell(waitingText(limit));
    else
        withdraw();
    session.finishBeforeQuit(
        [&session](bool saved) {
            state().running = false;
            if (!saved) {
                state().deadline.reset();
                withdraw();
                return emit progress().calledOff(calledOffText(session));
            }
            // Gone with the event loop, not a turn before it ends.
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &progress(), &withdraw,
                             Qt::SingleShotConnection);
            QCoreApplication::quit();
        },
        limit);
}

std::chrono::milliseconds timeLeft(std::chrono::milliseconds atMost) {
    const auto& deadline = state().deadline;
    if (!deadline)
        return atMost;
    return std::clamp(std::chrono::milliseconds(deadline->remainingTime()), std::chrono::milliseconds(0), atMost);
}

} // namespace ApplicationQuit
