/*
 * Plays back scripted HTTP replies, one per connection. The listener hands over a request, which
 * is recorded, matched to a script by its exact path and then answered, dropped, ignored or parked
 * according to the reply's mode. Parked sockets wait in a queue until the test releases them one
 * at a time. The static helpers only build replies; nothing is sent until a request meets one.
 */
#include "FakeOpenAIServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>

// A body that is not a JSON object gives an empty object, so a malformed body and {} look the same
// here.
QJsonObject FakeOpenAIServer::Request::json() const {
    return QJsonDocument::fromJson(body).object();
}

FakeOpenAIServer::FakeOpenAIServer(QObject* parent) : QObject(parent) {
    m_listener = new LoopbackHttpListener(
        [this](QTcpSocket* socket, const LoopbackHttpListener::Request& received) {
            const Request request{received};
            m_requests.append(request);
            answer(socket, request);
            // Emitted last, so a slot finds the request already recorded and its reply already
            // handled. It also comes for requests that are held or never answered.
            emit requestReceived();
        },
        this);
}

FakeOpenAIServer::~FakeOpenAIServer() = default;

quint16 FakeOpenAIServer::port() const {
    return m_listener->port();
}

QUrl FakeOpenAIServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

// A script stays in force for every later request on the path until another replaces it.
void FakeOpenAIServer::script(const QString& path, Reply reply) {
    m_script.insert(path, std::move(reply));
}

void FakeOpenAIServer::answer(QTcpSocket* socket, const Request& request) {
    const Reply reply = m_script.value(
        request.path, json(R"({"error":{"message":"Unknown path","type":"invalid_request_error"}})", 404));
    switch (reply.mode) {
    case Reply::Mode::neverAnswer:
        // The socket stays open but is not remembered, so answerHeld() cannot reach it.
        return;
    case Reply::Mode::dropConnection:
        // Closes at once without a byte of HTTP, so the client gets a connection error and no
        // status.
        socket->abort();
        return;
    case Reply::Mode::hold:
        m_held.append(socket);
        return;
    case Reply::Mode::answer:
        break;
    }
    send(socket, reply);
}

bool FakeOpenAIServer::answerHeld(const Reply& reply) {
    // A held socket may have been destroyed meanwhile, which leaves a null pointer in the queue.
    // Such entries are discarded on the way: with A gone and B alive, one call drops A, answers B
    // and returns true.
    while (!m_held.isEmpty()) {
        const QPointer<QTcpSocket> socket = m_held.takeFirst();
        if (socket) {
            send(socket, reply);
            return true;
        }
    }
    return false;
}

// The reply's mode is not looked at, so whatever answerHeld() is given goes out as a normal
// response.
void FakeOpenAIServer::send(QTcpSocket* socket, const Reply& reply) {
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    response += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.headers)
        response += name + ": " + value + "\r\n";
    response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += reply.body;
    socket->write(response);
    // Bytes still waiting to be written go out before the connection closes, which abort() would
    // not allow.
    socket->disconnectFromHost();
}

FakeOpenAIServer::Reply FakeOpenAIServer::json(const QByteArray& body, int status) {
    return Reply{Reply::Mode::answer, status, "application/json", body, {}};
}

FakeOpenAIServer::Reply FakeOpenAIServer::chatAnswer(const QJsonObject& message) {
    const QJsonObject choice{{"index", 0}, {"message", message}, {"finish_reason", "stop"}};
    const QJsonObject body{
        {"id", "chatcmpl-1"}, {"object", "chat.completion"}, {"choices", QJsonArray{choice}}};
    return json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

FakeOpenAIServer::Reply FakeOpenAIServer::chatContent(const QString& content) {
    return chatAnswer(QJsonObject{{"role", "assistant"}, {"content", content}});
}

FakeOpenAIServer::Reply FakeOpenAIServer::text(const QByteArray& body, int status,
                                               const QByteArray& contentType) {
    return Reply{Reply::Mode::answer, status, contentType, body, {}};
}

FakeOpenAIServer::Reply FakeOpenAIServer::held() {
    // The zero status is never sent; the real one comes with the reply given to answerHeld().
    return Reply{Reply::Mode::hold, 0, {}, {}, {}};
}

FakeOpenAIServer::Reply FakeOpenAIServer::neverAnswers() {
    return Reply{Reply::Mode::neverAnswer, 0, {}, {}, {}};
}

FakeOpenAIServer::Reply FakeOpenAIServer::dropsConnection() {
    return Reply{Reply::Mode::dropConnection, 0, {}, {}, {}};
}

// With the default 307 a client repeats the same method and body at the target, so a POST stays a
// POST. The target is percent-encoded to be valid in a header.
FakeOpenAIServer::Reply FakeOpenAIServer::redirect(const QUrl& target, int status) {
    Reply reply = text({}, status);
    reply.headers.append({"Location", target.toEncoded()});
    return reply;
}
