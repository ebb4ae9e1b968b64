#pragma once

#include "WorkerProtocol.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <optional>

class QProcess;
class QTimer;

// How a worker is started and how long it may take to answer.
struct SpeechWorkerOptions {
    QString program;
    int loadTimeoutMs = 10 * 60 * 1000;
    // A request may take this long plus `timeoutMsPerAudioSecond` for each second
    // of audio (a 60 s chunk: 5 minutes, well beyond a large model on two cores).
    int requestTimeoutMs = 60 * 1000;
    int timeoutMsPerAudioSecond = 4 * 1000;
};

// What a queued request sends: a message for the worker, or nothing (the request
// is then answered {"ok": true} in its turn without the worker).
struct PreparedRequest {
    std::optional<WorkerProtocol::Message> message;
    double audioSeconds = 0;
};

// The app's end of one speech worker process, bound to one model. Requests are
// queued in the order they are reserved and sent one at a time, so answers come
// back in that order even when their audio is prepared elsewhere and out of
// order. The worker is started on demand and loads the model first; when it
// dies or stops answering, only the request it was working on fails, and the
// next request starts a fresh worker. A request the worker never began (it died
// while idle, before reading it) goes to a fresh worker instead, once. Lives on the speech engine thread; the
// public calls may come from any thread, and completions run exactly once on
// the engine thread.
class SpeechWorkerClient : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(Result<QJsonObject>)>;

    // `load` is the worker's first message after each start (the model to load).
    SpeechWorkerClient(SpeechWorkerOptions options, QJsonObject load);
    ~SpeechWorkerClient() override;

    // Takes the next place in the queue; the request waits there for `prepare`.
    quint64 reserve(Completion completion);
    // Fills a reserved place: the request goes out in its turn, or fails with
    // the preparation's error in its turn.
    void prepare(quint64 ticket, Result<PreparedRequest> request);
    // Succeeds in its turn as soon as a worker has the model loaded.
    void whenLoaded(Completion completion);

private:
    struct Job {
        quint64 ticket = 0;
        bool needsModel = false;
        std::optional<Result<PreparedRequest>> request;
        Completion completion;
        bool resent = false; // a worker ended before beginning it once already
    };

    void enqueue(Job job);
    void pump();
    void complete(Result<QJsonObject> answer);
    void startWorker();
    void send(const WorkerProtocol::Message& message, int timeoutMs);
    void readReplies();
    void readErrors();
    void answer(const QJsonObject& reply);
    void workerEnded(const QString& reason);
    void stopWorker();
    // `reason` followed by the worker's last line on its error output, if any.
    QString withLastWords(const QString& reason) const;

    SpeechWorkerOptions m_options;
    QJsonObject m_load;
    std::atomic<quint64> m_nextTicket{1};
    std::deque<Job> m_queue;       // the front job is the one being worked on
    QProcess* m_process = nullptr; // the running worker, if any
    bool m_loaded = false;         // the running worker has the model
    bool m_busy = false;           // a message awaits its answer
    bool m_started = false;        // the worker has begun the message in flight
    QByteArray m_replies;          // unread output of the worker
    QByteArray m_stderrTail;       // the worker's last words, for error texts
    QTimer* m_deadline;
};
