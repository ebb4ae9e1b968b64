/*
 * Feeds requests one at a time to a speech worker process and hands back its answers in the order
 * the places were reserved. Public calls are posted to this object's thread, where the queue is
 * worked on. pump() drives everything: it looks at the front job and answers it, waits for it,
 * starts a worker or sends it. Replies come back through readReplies() and answer(), which
 * completes the front job and pumps again. Crashes, timeouts and bad replies all meet in
 * workerEnded().
 */
#include "SpeechWorkerClient.h"

#include "platform/Log.h"

#include <QProcess>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {

const Log& speechWorkerLog() {
    static const Log instance(QStringLiteral("SpeechWorker"));
    return instance;
}

Error failure(const QString& message) {
    return {QStringLiteral("SpeechRecognizers"), 3, message};
}

constexpr qsizetype stderrTailBytes = 4096;

} // namespace

SpeechWorkerClient::SpeechWorkerClient(SpeechWorkerOptions options, QJsonObject load)
    : m_options(std::move(options)), m_load(std::move(load)), m_deadline(new QTimer(this)) {
    m_deadline->setSingleShot(true);
    // One timer serves both loading and requests, as only one message is ever awaited. The text
    // rounds up: 1500 ms reads as 2 seconds.
    connect(m_deadline, &QTimer::timeout, this, [this] {
        const int seconds = (m_deadline->interval() + 999) / 1000;
        workerEnded(QStringLiteral("The speech engine did not answer within %1 seconds.").arg(seconds));
    });
}

// The worker goes first, so no reply can come in while the jobs still queued are failed one by
// one.
SpeechWorkerClient::~SpeechWorkerClient() {
    stopWorker();
    while (!m_queue.empty()) {
        complete(failure(QStringLiteral("The speech recognizer was released before it answered.")));
    }
}

// The job enters the queue without a request and holds its place until prepare() fills it in; jobs
// behind it wait, even if they are ready.
quint64 SpeechWorkerClient::reserve(Completion completion) {
    const quint64 ticket = m_nextTicket++;
    QMetaObject::invokeMethod(
        this,
        [this, job = Job{ticket, false, std::nullopt, std::move(completion)}]() mutable {
            enqueue(std::move(job));
        },
        Qt::QueuedConnection);
    return ticket;
}

void SpeechWorkerClient::prepare(quint64 ticket, Result<PreparedRequest> request) {
    // Queued after the reservation's own call, so the place already exists.
    QMetaObject::invokeMethod(
        this,
        [this, ticket, request = std::move(request)]() mutable {
            for (auto& job : m_queue) {
                if (job.ticket == ticket) {
                    job.request = std::move(request);
                    pump();
                    return;
                }
            }
        },
        Qt::QueuedConnection);
}

// Has nothing to send, so it is ready from the start, but it still waits its turn and makes pump()
// start a worker if there is none.
void SpeechWorkerClient::whenLoaded(Completion completion) {
    QMetaObject::invokeMethod(
        this,
        [this, job = Job{m_nextTicket++, true, PreparedRequest{}, std::move(completion)}]() mutable {
            enqueue(std::move(job));
        },
        Qt::QueuedConnection);
}

void SpeechWorkerClient::enqueue(Job job) {
    m_queue.push_back(std::move(job));
    pump();
}

// Runs until a message is awaited, the front job is unprepared or the queue is empty. It is
// harmless to call at any time, so every change of state simply ends with it.
void SpeechWorkerClient::pump() {
    while (!m_busy && !m_queue.empty()) {
        const auto& job = m_queue.front();
        if (!job.request) {
            return;
        }
        if (!job.request->ok()) {
            complete(job.request->error());
            continue;
        }
        const auto& request = job.request->value();
        // Nothing to send and no model wanted, as for audio that is too short: answered without
        // starting a worker.
        if (!request.message && !job.needsModel) {
            complete(QJsonObject{{"ok", true}});
            continue;
        }
        if (m_process == nullptr) {
            // The job stays at the front. Loading keeps m_busy set, and answer() pumps again once
            // the model is there.
            startWorker();
            return;
        }
        // A worker that exists and is not busy has its model loaded, which is all this job waited
        // for.
        if (!request.message) {
            complete(QJsonObject{{"ok", true}});
            continue;
        }
        // With a base of 10000 ms, 500 ms per second and 60 s of audio, the worker gets 40000 ms.
        // The cap of 2.0e9 keeps the value within an int.
        const double timeout = m_options.requestTimeoutMs +
                               m_options.timeoutMsPerAudioSecond * std::max(0.0, request.audioSeconds);
        send(*request.message, static_cast<int>(std::min(timeout, 2.0e9)));
    }
}

// The queue must not be empty. `answer` is taken by value because pump() passes an error held by
// the very job removed here. The job leaves the queue before its completion runs, so the
// completion never finds it there.
void SpeechWorkerClient::complete(Result<QJsonObject> answer) {
    auto job = std::move(m_queue.front());
    m_queue.pop_front();
    job.completion(std::move(answer));
}

void SpeechWorkerClient::startWorker() {
    m_process = new QProcess(this);
    m_loaded = false;
    // Bytes left from an earlier worker would garble the first reply of this one or end up in its
    // error message.
    m_replies.clear();
    m_stderrTail.clear();
    connect(m_process, &QProcess::readyReadStandardOutput, this, &SpeechWorkerClient::readReplies);
    connect(m_process, &QProcess::readyReadStandardError, this, &SpeechWorkerClient::readErrors);
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // Takes in what the worker wrote last, so that withLastWords() can quote it.
        readErrors();
        const QString how =
            status == QProcess::CrashExit
                ? QStringLiteral("The speech engine crashed.")
                : QStringLiteral("The speech engine stopped unexpectedly (exit status %1).").arg(code);
        workerEnded(how);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only this error is handled here, as QProcess emits no finished() for it; a crash does
        // emit it.
        if (error == QProcess::FailedToStart) {
            workerEnded(
                QStringLiteral("The speech engine could not be started: %1").arg(m_process->errorString()));
        }
    });
    speechWorkerLog().info("starting speech worker %s", qUtf8Printable(m_options.program));
    m_process->start(m_options.program, {});
    // The load message is the first one sent, so the first answer belongs to it and not to the
    // front job.
    send({m_load, {}}, m_options.loadTimeoutMs);
}

void SpeechWorkerClient::readErrors() {
    const QByteArray text = m_process->readAllStandardError();
    for (const auto& line : text.split('\n')) {
        if (!line.trimmed().isEmpty()) {
            speechWorkerLog().info("%s", line.constData());
        }
    }
    m_stderrTail = (m_stderrTail + text).right(stderrTailBytes);
}

// Call only when no answer is awaited. m_started is cleared for each message, because
// workerEnded() uses it to decide on a resend.
void SpeechWorkerClient::send(const WorkerProtocol::Message& message, int timeoutMs) {
    m_busy = true;
    m_started = false;
    m_deadline->start(timeoutMs);
    m_process->write(WorkerProtocol::encode(message));
}

void SpeechWorkerClient::readReplies() {
    m_replies += m_process->readAllStandardOutput();
    WorkerProtocol::Message reply;
    // One read may bring part of a message or several, so the bytes gather in m_replies and are
    // taken until no whole message is left.
    for (;;) {
        const auto taken = WorkerProtocol::take(m_replies, reply);
        if (taken == WorkerProtocol::Take::incomplete) {
            return;
        }
        if (taken == WorkerProtocol::Take::corrupt) {
            workerEnded(QStringLiteral("The speech engine sent an unreadable answer."));
            return;
        }
        // A notice is no answer: the deadline runs on, but from here the request counts as begun
        // and will not be sent a second time.
        if (WorkerProtocol::isStartedNotice(reply.header)) {
            m_started = true;
            continue;
        }
        answer(reply.header);
        // answer() may have stopped the worker. If it has already started another, m_replies was
        // cleared and the loop goes on with the new buffer.
        if (m_process == nullptr) {
            return;
        }
    }
}

void SpeechWorkerClient::answer(const QJsonObject& reply) {
    if (!m_busy) {
        workerEnded(QStringLiteral("The speech engine answered a question it was not asked."));
        return;
    }
    m_busy = false;
    m_deadline->stop();
    // A reply without "ok" counts as a failure.
    const bool ok = reply.value("ok").toBool();
    const QString error = reply.value("error").toString(QStringLiteral("The speech engine failed."));
    if (!m_loaded) {
        if (!ok) {
            // A worker without its model is of no use: the waiting request fails
            // and the next one tries a fresh worker.
            const QString message = withLastWords(error);
            stopWorker();
            if (!m_queue.empty()) {
                complete(failure(message));
            }
            pump();
            return;
        }
        m_loaded = true;
        pump();
        return;
    }
    // A refused request fails alone; the worker keeps its model and takes the next one.
    complete(ok ? Result<QJsonObject>(reply) : Result<QJsonObject>(failure(error)));
    pump();
}

void SpeechWorkerClient::workerEnded(const QString& reason) {
    // One end can be reported in several ways; the first report clears m_process and later ones
    // stop here.
    if (m_process == nullptr) {
        return;
    }
    const QString message = withLastWords(reason);
    // Both flags must be read before stopWorker() clears m_busy and m_loaded. A loaded worker that
    // ends while idle affects no job; the next request simply gets a fresh one.
    const bool affected = m_busy || !m_loaded;
    // Died with a request sent but not begun: most likely it was gone before
    // the request even left, so the request has cost nothing yet.
    const bool unstarted = m_busy && m_loaded && !m_started;
    stopWorker();
    speechWorkerLog().error("%s", qUtf8Printable(message));
    if (affected && !m_queue.empty()) {
        auto& front = m_queue.front();
        // The job keeps its place and its message, so pump() loads a new worker and sends it
        // again. This happens once per job: a second loss, or a new worker that ends while
        // loading, fails it.
        if (unstarted && !front.resent) {
            front.resent = true;
            speechWorkerLog().info("sending the request again to a fresh speech worker");
        } else {
            complete(failure(message));
        }
    }
    pump();
}

void SpeechWorkerClient::stopWorker() {
    m_deadline->stop();
    m_busy = false;
    m_loaded = false;
    if (m_process == nullptr) {
        return;
    }
    // m_process is cleared and the signals are cut first, because waitForFinished() can emit
    // finished(), which would otherwise lead back into workerEnded().
    QProcess* process = std::exchange(m_process, nullptr);
    process->disconnect(this);
    process->closeWriteChannel();
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
    // Not deleted directly, as this may run inside one of the process's own signals.
    process->deleteLater();
}

// Quotes the last line of the error output: a tail of "loading\nout of memory\n" adds "out of
// memory". Call it before startWorker(), which clears the tail. split() gives at least one element
// even for an empty tail, so last() has something to return.
QString SpeechWorkerClient::withLastWords(const QString& reason) const {
    const auto lines = m_stderrTail.trimmed().split('\n');
    const QString last = QString::fromUtf8(lines.last().trimmed());
    return last.isEmpty() ? reason : reason + QStringLiteral(" Last message: ") + last;
}
