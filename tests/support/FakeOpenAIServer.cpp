#include "FakeOpenAIServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

std::optional<QByteArray> FakeOpenAIServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

int FakeOpenAIServer::Request::headerCount(const QByteArray& name) const {
    int count = 0;
    for (const auto& header : headers)
        count += header.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

QJsonObject FakeOpenAIServer::Request::json() const {
    return QJsonDocument::fromJson(body).object();
}

FakeOpenAIServer::FakeOpenAIServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this)) {
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (auto* socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeOpenAIServer::~FakeOpenAIServer() = default;

quint16 FakeOpenAIServer::port() const {
    return m_server->serverPort();
}

QUrl FakeOpenAIServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void FakeOpenAIServer::script(const QString& path, Reply reply) {
    m_script.insert(path, std::move(reply));
}

void FakeOpenAIServer::readFrom(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const auto headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = QUrl::fromEncoded(requestLine.value(1));
        request.path = request.target.path();
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const auto colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        if (buffer.size() < headerEnd + 4 + contentLength)
            return;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        buffer.remove(0, headerEnd + 4 + contentLength);
        m_requests.append(request);
        answer(socket, request);
        emit requestReceived();
    }
}

void FakeOpenAIServer::answer(QTcpSocket* socket, const Request& request) {
    const Reply reply = m_script.value(
        request.path, json(R"({"error":{"message":"Unknown path","type":"invalid_request_error"}})", 404));
    switch (reply.mode) {
    case Reply::Mode::neverAnswer:
        return;
    case Reply::Mode::dropConnection:
        socket->abort();
        return;
    case Reply::Mode::answer:
        break;
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    response += "Content-Type: " + reply.contentType + "\r\n";
    response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += reply.body;
    socket->write(response);
    socket->disconnectFromHost();
}

FakeOpenAIServer::Reply FakeOpenAIServer::json(const QByteArray& body, int status) {
    return Reply{Reply::Mode::answer, status, "application/json", body};
}

FakeOpenAIServer::Reply FakeOpenAIServer::chatAnswer(const QJsonObject& message) {
    const QJsonObject choice{{"index", 0}, {"message", message}, {"finish_reason", "stop"}};
    const QJsonObject body{{"id", "chatcmpl-1"}, {"object", "chat.completion"}, {"choices", QJsonArray{choice}}};
    return json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

FakeOpenAIServer::Reply FakeOpenAIServer::chatContent(const QString& content) {
    return chatAnswer(QJsonObject{{"role", "assistant"}, {"content", content}});
}

FakeOpenAIServer::Reply FakeOpenAIServer::text(const QByteArray& body, int status, const QByteArray& contentType) {
    return Reply{Reply::Mode::answer, status, contentType, body};
}

FakeOpenAIServer::Reply FakeOpenAIServer::neverAnswers() {
    return Reply{Reply::Mode::neverAnswer, 0, {}, {}};
}

FakeOpenAIServer::Reply FakeOpenAIServer::dropsConnection() {
    return Reply{Reply::Mode::dropConnection, 0, {}, {}};
}
