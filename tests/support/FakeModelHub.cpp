#include "FakeModelHub.h"

#include "LoopbackHttpListener.h"

#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>

FakeModelHub::FakeModelHub(QObject* parent) : QObject(parent) {
    m_listener = new LoopbackHttpListener(
        [this](QTcpSocket* socket, const LoopbackHttpListener::Request& received) {
            const Request request{received.method, received.path,
                                  received.header("range").value_or(QByteArray()),
                                  received.header("accept-encoding").value_or(QByteArray())};
            m_requests.append(request);
            answer(socket, request);
        },
        this);
}

FakeModelHub::~FakeModelHub() = default;

QUrl FakeModelHub::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_listener->port()));
}

void FakeModelHub::serve(const QString& path, const QByteArray& body) {
    m_files.insert(path, body);
}

void FakeModelHub::misbehave(const QString& path, Fault fault, int times, int status,
                             const QByteArray& method) {
    m_faults[path].append({fault, times, status, method});
}

void FakeModelHub::answer(QTcpSocket* socket, const Request& request) {
    const auto file = m_files.find(request.path);
    if (file == m_files.end()) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    const QByteArray& body = *file;
    QSet<Fault> now;
    int status = 0;
    for (auto& fault : m_faults[request.path]) {
        if (fault.method == request.method && fault.times > 0) {
            --fault.times;
            now.insert(fault.fault);
            status = fault.status;
        }
    }
    if (now.contains(Fault::silent)) {
        return;
    }
    if (now.contains(Fault::status)) {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Failing\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    if (request.method == "HEAD") {
        if (now.contains(Fault::dropHalfway)) {
            socket->disconnectFromHost();
            return;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
        return;
    }
    qsizetype from = 0;
    static const QRegularExpression range(QStringLiteral("^bytes=(\\d+)-$"));
    const auto match = range.match(QString::fromLatin1(request.range));
    if (match.hasMatch() && !now.contains(Fault::ignoreRange)) {
        from = match.captured(1).toLongLong();
        if (now.contains(Fault::wrongRange)) {
            from += (body.size() - from) / 2;
        }
        socket->write("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) +
                      "-" + QByteArray::number(body.size() - 1) + "/" + QByteArray::number(body.size()) +
                      "\r\n");
    } else {
        socket->write("HTTP/1.1 200 OK\r\n");
    }
    const QByteArray rest = body.mid(from);
    socket->write("Content-Length: " + QByteArray::number(rest.size()) + "\r\n\r\n");
    if (!now.contains(Fault::dropHalfway) && !now.contains(Fault::stallHalfway)) {
        socket->write(rest);
        return;
    }
    socket->write(rest.left(rest.size() / 2));
    if (now.contains(Fault::dropHalfway)) {
        socket->flush();
        socket->disconnectFromHost();
    }
}
