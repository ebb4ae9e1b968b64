/*
 * Finds a SHA-256 in an answer's tags or computes one from a file, and compares a file with an
 * expected hash away from the caller's thread.
 */
#include "ModelFileHash.h"

#include "platform/ThreadPool.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFutureWatcher>
#include <QPromise>
#include <QRegularExpression>

#include <memory>

QByteArray ModelFileHash::announced(const QByteArray& linkedEtag, const QByteArray& etag) {
    static const QRegularExpression sha256(QStringLiteral("^\"?([0-9a-fA-F]{64})\"?$"));
    for (const QByteArray& tag : {linkedEtag, etag}) {
        const auto match = sha256.match(QString::fromLatin1(tag.trimmed()));
        if (match.hasMatch()) {
            // Lower case, to equal what toHex() gives in of(); check() compares the bytes exactly.
            return match.captured(1).toLower().toLatin1();
        }
    }
    return {};
}

QByteArray ModelFileHash::of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Call this on `context`'s thread, as the watcher becomes its child and dies with it, taking
// `done` along. `expected` must be lower-case hex. The promise is shared because the pool's task
// still needs it after this returns.
void ModelFileHash::check(const QString& path, const QByteArray& expected, QObject* context,
                          std::function<void(bool matches)> done) {
    auto promise = std::make_shared<QPromise<QByteArray>>();
    auto* watcher = new QFutureWatcher<QByteArray>(context);
    // Connected before setFuture(), so a hash that is ready early is not missed.
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, expected, done = std::move(done)] {
                         const QByteArray actual = watcher->result();
                         watcher->deleteLater();
                         // An unreadable file gives an empty hash, which must not pass even when
                         // `expected` is empty too.
                         done(!actual.isEmpty() && actual == expected);
                     });
    watcher->setFuture(promise->future());
    promise->start();
    ThreadPool::runUtility([promise, path] {
        promise->addResult(of(path));
        promise->finish();
    });
}
