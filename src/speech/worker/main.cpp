// The speech worker: decodes audio for the app in a process of its own, because
// the engine library can end or crash the process that calls it. Reads framed
// requests on standard input, answers on standard output, and ends when its
// input closes or the app goes away.

#include "SpeechEngine.h"
#include "speech/WorkerProtocol.h"

#include <QJsonObject>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += n;
    }
    return true;
}

QJsonObject handle(SpeechEngine& engine, const WorkerProtocol::Message& request) {
    const QString op = request.header.value("op").toString();
    if (op == QLatin1String("load")) {
        return engine.load(request.header);
    }
    if (op == QLatin1String("transcribe")) {
        return engine.transcribe(request.header, request.samples);
    }
    return {{"ok", false}, {"error", QStringLiteral("Unknown request.")}};
}

} // namespace

int main() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The protocol gets a private copy of standard output; whatever the library
    // prints goes to standard error instead and cannot break a frame.
    const int replies = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    SpeechEngine engine;
    QByteArray buffer;
    char chunk[1 << 16];
    for (;;) {
        WorkerProtocol::Message request;
        auto taken = WorkerProtocol::take(buffer, request);
        while (taken == WorkerProtocol::Take::message) {
            if (!writeAll(replies, WorkerProtocol::encode({WorkerProtocol::startedNotice(), {}}))) {
                return 1;
            }
            if (!writeAll(replies, WorkerProtocol::encode({handle(engine, request), {}}))) {
                return 1;
            }
            taken = WorkerProtocol::take(buffer, request);
        }
        if (taken == WorkerProtocol::Take::corrupt) {
            return 2;
        }
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n == 0) {
            return 0;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        buffer.append(chunk, n);
    }
}
