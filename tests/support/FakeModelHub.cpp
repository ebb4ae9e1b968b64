#include "FakeModelHub.h"

#include "LoopbackHttpListener.h"

#include <QRegularExpression>
#include <QTcpSocket>

FakeModelHub::FakeModelHub(QObject* parent) : QObject(parent) {
    m_listener = new LoopbackHttpListener(
        [this](QTcpSocket* socket, const LoopbackHttpListener::Request& received) {
            const Request request{received.method, received.path,
                                  received.header("range").value_or(QByteArray())};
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

void FakeModelHub::misbehave(const QString& path, Fault fault, int times, int status) {
    m_faults.insert(path, {fault, times, status});
}

void FakeModelHub::answer(QTcpSocket* socket, const Request& request) {
    const auto file = m_files.find(request.path);
    if (file == m_files.end()) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    const QByteArray& body = *file;
    if (request.method == "HEAD") {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
        return;
    }
    auto fault = m_faults.find(request.path);
    std::optional<Fault> now;
    int status = 0;
    if (fault != m_faults.end() && fault->times > 0) {
        --fault->times;
        now = fault->fault;
        status = fault->status;
    }
    if (now == Fault::silent) {
        return;
    }
    if (now == Fault::status) {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Failing\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    qsizetype from = 0;
    static const QRegularExpression range(QStringLiteral("^bytes=(\\d+)-$"));
    const auto match = range.match(QString::fromLatin1(request.range));
    if (match.hasMatch()) {
        from = match.captured(1).toLongLong();
        socket->write("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) +
                      "-" + QByteArray::number(body.size() - 1) + "/" + QByteArray::number(body.size()) +
                      "\r\n");
    } else {
        socket->write("HTTP/1.1 200 OK\r\n");
    }
    const QByteArray rest = body.mid(from);
    socket->write("Content-Length: " + QByteArray::number(rest.size()) + "\r\n\r\n");
    if (!now) {
        socket->write(rest);
        return;
    }
    socket->write(rest.left(rest.size() / 2));
    if (now == Fault::dropHalfway) {
        socket->flush();
        socket->disconnectFromHost();
    }
}
