/*
 * Turns ending signals into calls on the event loop by way of a pipe. The handler writes the
 * signal number as one byte, a socket notifier wakes the loop, and the reader drains the pipe. A
 * signal handler gets no context of its own, so the pipe is process-wide, and an open read end
 * also marks that a watcher is already set up.
 */
#include "TerminationSignalWatcher.h"

#include "Log.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array watchedSignals{SIGTERM, SIGINT, SIGHUP};

// Written only by the handler, read only by the event loop.
int pipeEnds[2] = {-1, -1};

extern "C" void writeSignalNumber(int signal) {
    // write() may change errno, and the interrupted code may be about to read its own.
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal the event loop will read.
    [[maybe_unused]] const auto written = ::write(pipeEnds[1], &number, 1);
    errno = savedErrno;
}

void restoreDefaults() {
    for (const int signal : watchedSignals)
        ::signal(signal, SIG_DFL);
}

void closePipe() {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

const Log& terminationLog() {
    static const Log instance(QStringLiteral("TerminationSignalWatcher"));
    return instance;
}

} // namespace

TerminationSignalWatcher::TerminationSignalWatcher(std::function<void(int)> received, QObject* parent)
    : QObject(parent), m_received(std::move(received)) {
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        terminationLog().error("Ending signals are not watched: no pipe for them");
        return;
    }
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : watchedSignals) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            terminationLog().error("Ending signals are not watched: signal %d refused its handler", signal);
            restoreDefaults();
            closePipe();
            return;
        }
    }
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignalWatcher::readSignals);
}

TerminationSignalWatcher::~TerminationSignalWatcher() {
    // Without a notifier the constructor gave up, and a pipe that is open then belongs to another
    // instance.
    if (!m_notifier)
        return;
    // The handlers go first, so that none writes to a closed descriptor, and the notifier goes
    // before the descriptor it watches.
    restoreDefaults();
    delete m_notifier;
    closePipe();
}

void TerminationSignalWatcher::readSignals() {
    unsigned char number = 0;
    // The pipe is non-blocking, so the read fails and ends the loop once it is empty.
    while (::read(pipeEnds[0], &number, 1) == 1) {
        if (m_received)
            m_received(number);
    }
}
