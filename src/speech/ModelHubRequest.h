#pragma once

#include <QtGlobal>

class QByteArray;
class QNetworkRequest;
class QString;
class QUrl;

// The requests for a model's files on the hub and the check of its answer to
// a resumed one.
class ModelHubRequest {
public:
    // <hub>/<repository>/resolve/main/<file>, from byte `offset` on. Unpacked
    // bytes only: sizes and ranges must count the bytes of the file itself.
    static QNetworkRequest forFile(const QUrl& hub, const QString& repository, const QString& file,
                                   qint64 offset = 0);
    // Whether a partial answer's "Content-Range" is the rest of our file: from
    // `offset` to the end of a file of `size` bytes.
    static bool isRestOfFile(const QByteArray& contentRange, qint64 offset, qint64 size);
};
