/*
 * Cuts the byte streams of loopback connections into whole HTTP requests. Each socket has its own
 * entry in m_buffers: readyRead sends control to readFrom, which appends the new bytes, takes
 * complete requests off the front and passes them to the handler. The bytes of an unfinished
 * request stay there until more arrive, and a disconnect drops the entry.
 */
#include "LoopbackHttpListener.h"

#include <QTcpServer>
#include <QTcpSocket>

std::optional<QByteArray> LoopbackHttpListener::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

int LoopbackHttpListener::Request::headerCount(const QByteArray& name) const {
    int count = 0;
    for (const auto& header : headers)
        count += header.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

LoopbackHttpListener::LoopbackHttpListener(Handler onRequest, QObject* parent)
    : QObject(parent), m_onRequest(std::move(onRequest)), m_server(new QTcpServer(this)) {
    // Port 0 lets the system pick a free port, which port() then reports.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (auto* socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                // The socket is still emitting this signal, so its deletion waits for the event
                // loop.
                socket->deleteLater();
            });
        }
    });
}

LoopbackHttpListener::~LoopbackHttpListener() = default;

quint16 LoopbackHttpListener::port() const {
    return m_server->serverPort();
}

void LoopbackHttpListener::readFrom(QTcpSocket* socket) {
    m_buffers[socket] += socket->readAll();
    // Looked up anew for every request: an answer that closes the socket drops its buffer.
    for (auto buffer = m_buffers.find(socket); buffer != m_buffers.end(); buffer = m_buffers.find(socket)) {
        const auto headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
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
        // With headerEnd at 50 and a Content-Length of 10, the request takes 64 bytes. At 60 bytes
        // it waits, and the next read parses the headers again.
        if (buffer->size() < headerEnd + 4 + contentLength)
            return;
        request.body = buffer->mid(headerEnd + 4, contentLength);
        // Taken out before the handler runs, because the handler may close the socket and `buffer`
        // would then no longer be valid. What remains is the start of the next request.
        buffer->remove(0, headerEnd + 4 + contentLength);
        m_onRequest(socket, request);
    }
}
