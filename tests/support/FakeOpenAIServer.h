#pragma once

#include "LoopbackHttpListener.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPair>
#include <QUrl>

class QTcpSocket;

// An OpenAI-compatible server on 127.0.0.1 inside the test process. It answers
// each request path from a script and records every request it receives. Paths
// without a script get a 404 with an OpenAI error body. Main thread only.
class FakeOpenAIServer : public QObject {
    Q_OBJECT
public:
    struct Request : LoopbackHttpListener::Request {
        QJsonObject json() const;
    };

    struct Reply {
        enum class Mode { answer, neverAnswer, dropConnection, hold };
        Mode mode = Mode::answer;
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        // Sent after Content-Type, such as a redirect's Location.
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    explicit FakeOpenAIServer(QObject* parent = nullptr);
    ~FakeOpenAIServer() override;

    quint16 port() const;
    // http://127.0.0.1:<port> followed by `path`.
    QUrl url(const QString& path = QStringLiteral("/v1")) const;

    void script(const QString& path, Reply reply);
    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Answers the oldest request still held; false when none is.
    bool answerHeld(const Reply& reply);

    // Helpers for common answers.
    static Reply json(const QByteArray& body, int status = 200);
    static Reply chatAnswer(const QJsonObject& message);
    static Reply chatContent(const QString& content);
    static Reply text(const QByteArray& body, int status, const QByteArray& contentType = "text/plain");
    static Reply neverAnswers();
    // Keeps the request waiting until answerHeld() answers it.
    static Reply held();
    static Reply dropsConnection();
    // A redirect of every request on this path to `target`.
    static Reply redirect(const QUrl& target, int status = 307);

signals:
    void requestReceived();

private:
    void answer(QTcpSocket* socket, const Request& request);
    static void send(QTcpSocket* socket, const Reply& reply);

    LoopbackHttpListener* m_listener;
    QHash<QString, Reply> m_script;
    QList<Request> m_requests;
    QList<QPointer<QTcpSocket>> m_held;
};
