#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

// The listening half of the fake HTTP servers: accepts connections on 127.0.0.1
// (a free port) and hands every complete request, its Content-Length body
// included, to `onRequest` with the socket to answer on. Main thread only.
class LoopbackHttpListener : public QObject {
public:
    struct Request {
        QByteArray method;
        QString path; // without the query
        QUrl target;  // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The first header of that name (case-insensitive), or nothing.
        std::optional<QByteArray> header(const QByteArray& name) const;
        int headerCount(const QByteArray& name) const;
    };
    using Handler = std::function<void(QTcpSocket* socket, const Request& request)>;

    explicit LoopbackHttpListener(Handler onRequest, QObject* parent = nullptr);
    ~LoopbackHttpListener() override;

    quint16 port() const;

private:
    void readFrom(QTcpSocket* socket);

    Handler m_onRequest;
    QTcpServer* m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
