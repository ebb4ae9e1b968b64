/*
 * Builds the request for one file on the hub and checks that a partial answer fits the bytes
 * already held.
 */
#include "ModelHubRequest.h"

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

QNetworkRequest ModelHubRequest::forFile(const QUrl& hub, const QString& repository, const QString& file,
                                         qint64 offset) {
    QUrl url = hub;
    url.setPath(url.path() + QStringLiteral("/%1/resolve/main/%2").arg(repository, file));
    QNetworkRequest request(url);
    request.setRawHeader("Accept-Encoding", "identity");
    // At offset 0 no range is sent, so the whole file is asked for; offset 1000 asks for
    // "bytes=1000-", open to the end.
    if (offset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + "-");
    }
    return request;
}

bool ModelHubRequest::isRestOfFile(const QByteArray& contentRange, qint64 offset, qint64 size) {
    static const QRegularExpression range(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$"));
    const auto match = range.match(QString::fromLatin1(contentRange));
    // For offset 1000 of 5000 bytes, "bytes 1000-4999/5000" passes. Another start or total fails,
    // and so does an unknown total written as "*".
    return match.hasMatch() && match.captured(1).toLongLong() == offset && match.captured(3).toLongLong() == size;
}
