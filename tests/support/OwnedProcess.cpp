#include "OwnedProcess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

OwnedProcess::OwnedProcess(QObject* parent) : QProcess(parent) {
    setChildProcessModifier([parent = getpid()] {
        // In the child, before it runs the program. A parent that died before
        // the request was made sends nothing: the child then has been adopted.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(127);
    });
}

OwnedProcess::~OwnedProcess() {
    stop();
}

void OwnedProcess::stop(int graceMs) {
    if (state() == NotRunning)
        return;
    terminate();
    if (!waitForFinished(graceMs)) {
        kill();
        waitForFinished(graceMs);
    }
}
