#pragma once

#include "WorkerProtocol.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QProcess>

#include <deque>
#include <functional>
#include <optional>

class QTimer;

// How a worker is started and how long it may take to answer.
struct SpeechWorkerOptions {
    QString program;
    int loadTimeoutMs = 10 * 60 * 1000;
    // A request may take this long plus `timeoutMsPerAudioSecond` for each second of audio.
    int requestTimeoutMs = 2 * 60 * 1000;
    int timeoutMsPerAudioSecond = 20 * 1000;
};

// The app's end of one speech worker process, bound to one model. Requests are
// queued and sent one at a time, so answers come back in the order asked. The
// worker is started on demand and loads the model first; when it dies or stops
// answering, only the request it was working on fails, and the next request
// starts a fresh worker. Lives on the speech engine thread; `submit` may be
// called from any thread and its completion runs exactly once on that thread.
class SpeechWorkerClient : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(Result<QJsonObject>)>;

    // `load` is the worker's first message after each start (the model to load).
    SpeechWorkerClient(SpeechWorkerOptions options, QJsonObject load);
    ~SpeechWorkerClient() override;

    // With a message: its answer (or why there is none). Without one: success as
    // soon as a worker has the model loaded.
    void submit(std::optional<WorkerProtocol::Message> message, double audioSeconds, Completion completion);

private:
    struct Job {
        std::optional<WorkerProtocol::Message> message;
        double audioSeconds = 0;
        Completion completion;
    };

    void enqueue(Job job);
    void pump();
    void startWorker();
    void send(const WorkerProtocol::Message& message, int timeoutMs);
    void readReplies();
    void readErrors();
    void answer(const QJsonObject& reply);
    void workerEnded(const QString& reason);
    void failFront(const Error& error);
    void stopWorker();
    QString lastWords() const;

    SpeechWorkerOptions m_options;
    QJsonObject m_load;
    std::deque<Job> m_queue;       // the front job is the one being worked on
    QProcess* m_process = nullptr; // the running worker, if any
    bool m_loaded = false;         // the running worker has the model
    bool m_busy = false;           // a message awaits its answer
    QByteArray m_replies;          // unread output of the worker
    QByteArray m_stderrTail;       // the worker's last words, for error texts
    QTimer* m_deadline;
};
