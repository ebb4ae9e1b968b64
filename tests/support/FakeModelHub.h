#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

class LoopbackHttpListener;
class QTcpSocket;

// A model hub on 127.0.0.1 inside the test process: serves files by path with
// HEAD, GET and single "bytes=N-" ranges (206), and can be told to misbehave on
// the next requests of a path; every misbehaviour due applies to the same
// answer. Records every request. Main thread only.
class FakeModelHub : public QObject {
    Q_OBJECT
public:
    // A HEAD request knows `silent`, `status` and `dropHalfway` (closes at once).
    enum class Fault {
        dropHalfway,  // sends half the body, then closes the connection
        dropAfter,    // sends the given number of body bytes, then closes the connection
        stallHalfway, // sends half the body, then nothing more
        status,       // answers with the given status and no file
        silent,       // never answers
        ignoreRange,  // answers a range request with the whole file (200)
        wrongRange,   // answers a range request with a later range than asked (206)
        noLength,     // gives no Content-Length: the end of the connection ends the body
    };

    // Where the hub keeps a file. Repository files are answered directly, with
    // an ETag that is no content hash. Large files are answered, as the real hub
    // does, with a redirect to its file store that names their size and SHA-256
    // (X-Linked-Size, X-Linked-Etag and ETag); the store serves them at
    // storePath(path) with an ETag of its own.
    enum class Storage { repository, largeFile };

    struct Request {
        QByteArray method;
        QString path;
        QByteArray range;          // the Range header, empty when absent
        QByteArray acceptEncoding; // the Accept-Encoding header, empty when absent
    };

    explicit FakeModelHub(QObject* parent = nullptr);
    ~FakeModelHub() override;

    QUrl url() const;
    // `announced` is the content the hub names the hash of, when it is not the body.
    void serve(const QString& path, const QByteArray& body, Storage storage = Storage::repository,
               const QByteArray& announced = {});
    static QString storePath(const QString& path);
    // `value` is the status for `status` and the byte count for `dropAfter`.
    void misbehave(const QString& path, Fault fault, int times = 1, int value = 500,
                   const QByteArray& method = "GET");
    const QList<Request>& requests() const { return m_requests; }

private:
    struct Misbehaviour {
        Fault fault;
        int times;
        int value;
        QByteArray method;
    };

    void answer(QTcpSocket* socket, const Request& request);
    bool redirectToStore(QTcpSocket* socket, const Request& request);

    LoopbackHttpListener* m_listener;
    QHash<QString, QByteArray> m_files;
    QHash<QString, QByteArray> m_largeFileHashes; // by the hub path
    QHash<QString, QList<Misbehaviour>> m_faults;
    QList<Request> m_requests;
};
