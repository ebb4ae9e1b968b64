/*
 * Turns each request the loopback listener delivers into a recorded entry and a hand-written HTTP
 * answer. A large file's hub path leads to a redirect, and the client's second request, for the
 * store path, gets the body. Served bodies, announced hashes and pending faults sit in tables
 * keyed by request path, so tests fill them before the client asks. Faults are looked up after the
 * redirect and the 404, so they take effect on paths that hold a body.
 */
#include "FakeModelHub.h"

#include "LoopbackHttpListener.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {

QByteArray hex(const QByteArray& bytes, QCryptographicHash::Algorithm algorithm) {
    return QCryptographicHash::hash(bytes, algorithm).toHex();
}

} // namespace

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

// A large file's body is kept under its store path alone, while the hub path gets just a hash.
// Passing other content as `announced` makes that hash disagree with the body, which is how a
// failed checksum is staged.
void FakeModelHub::serve(const QString& path, const QByteArray& body, Storage storage,
                         const QByteArray& announced) {
    if (storage == Storage::repository) {
        m_files.insert(path, body);
        return;
    }
    m_files.insert(storePath(path), body);
    m_largeFileHashes.insert(path, hex(announced.isNull() ? body : announced, QCryptographicHash::Sha256));
}

QString FakeModelHub::storePath(const QString& path) {
    return QStringLiteral("/store") + path;
}

// Faults add up in a list per path. For a large file, register them under storePath(path), because
// the hub path is answered by the redirect before faults are read.
void FakeModelHub::misbehave(const QString& path, Fault fault, int times, int value,
                             const QByteArray& method) {
    m_faults[path].append({fault, times, value, method});
}

bool FakeModelHub::redirectToStore(QTcpSocket* socket, const Request& request) {
    const auto hash = m_largeFileHashes.find(request.path);
    if (hash == m_largeFileHashes.end()) {
        return false;
    }
    // The size is that of the stored body even when the hash was made from other announced
    // content.
    const QByteArray size = QByteArray::number(m_files.value(storePath(request.path)).size());
    socket->write("HTTP/1.1 302 Found\r\nLocation: " + storePath(request.path).toUtf8() +
                  "\r\nX-Linked-Size: " + size + "\r\nX-Linked-Etag: \"" + *hash + "\"\r\nETag: \"" + *hash +
                  "\"\r\nContent-Length: 0\r\n\r\n");
    return true;
}

void FakeModelHub::answer(QTcpSocket* socket, const Request& request) {
    if (redirectToStore(socket, request)) {
        return;
    }
    const auto file = m_files.find(request.path);
    if (file == m_files.end()) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    const QByteArray& body = *file;
    // Every entry due for this method is used up together, whichever one shapes the answer. If the
    // same fault is listed twice, the later value wins: status 500 and then 503, once each, give a
    // single 503.
    QHash<Fault, int> now;
    for (auto& fault : m_faults[request.path]) {
        if (fault.method == request.method && fault.times > 0) {
            --fault.times;
            now.insert(fault.fault, fault.value);
        }
    }
    if (now.contains(Fault::silent)) {
        return;
    }
    if (now.contains(Fault::status)) {
        socket->write("HTTP/1.1 " + QByteArray::number(now.value(Fault::status)) +
                      " Failing\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // Neither kind is a SHA-256: a repository file's is its SHA-1, the store's an MD5.
    const bool inStore = request.path.startsWith(QStringLiteral("/store/"));
    const QByteArray etag =
        "ETag: \"" + hex(body, inStore ? QCryptographicHash::Md5 : QCryptographicHash::Sha1) + "\"\r\n";
    if (request.method == "HEAD") {
        if (now.contains(Fault::dropHalfway)) {
            socket->disconnectFromHost();
            return;
        }
        socket->write("HTTP/1.1 200 OK\r\n" + etag + "Content-Length: " + QByteArray::number(body.size()) +
                      "\r\n\r\n");
        return;
    }
    qsizetype from = 0;
    // Only an open-ended range matches. A header such as "bytes=0-99" falls through to a 200 with
    // the whole file.
    static const QRegularExpression range(QStringLiteral("^bytes=(\\d+)-$"));
    const auto match = range.match(QString::fromLatin1(request.range));
    if (match.hasMatch() && !now.contains(Fault::ignoreRange)) {
        from = match.captured(1).toLongLong();
        // Moves the start halfway into what was asked for. With a 100-byte body and "bytes=20-",
        // from becomes 20 + 80 / 2 = 60, and the header truthfully says 60-99/100.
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
    if (now.contains(Fault::noLength)) {
        socket->write(etag + "Connection: close\r\n\r\n");
    } else {
        socket->write(etag + "Content-Length: " + QByteArray::number(rest.size()) + "\r\n\r\n");
    }
    // The length header above already promised all of `rest`, so sending less leaves the client
    // with a short body. For 11 bytes, halfway is 5; dropAfter is capped at the size of `rest`,
    // and at that cap nothing is cut.
    qsizetype sent = rest.size();
    if (now.contains(Fault::dropHalfway) || now.contains(Fault::stallHalfway)) {
        sent = rest.size() / 2;
    } else if (now.contains(Fault::dropAfter)) {
        sent = qMin<qsizetype>(now.value(Fault::dropAfter), rest.size());
    }
    socket->write(rest.left(sent));
    // The connection stays open here, so the client sees a stall and not an end.
    if (now.contains(Fault::stallHalfway)) {
        return;
    }
    // Without a length, closing is the only sign that the body is complete, so the connection is
    // closed even when everything was sent.
    if (sent < rest.size() || now.contains(Fault::noLength)) {
        socket->flush();
        socket->disconnectFromHost();
    }
}
