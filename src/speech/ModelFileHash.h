#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

// The SHA-256 of a model file, in lower-case hex: the one a hub's answer
// announces, and the one the file on disk has.
class ModelFileHash {
public:
    // The SHA-256 named by an answer's entity tags, "X-Linked-Etag" first: the
    // hub tags large files with it. Other tags (a weak one, a SHA-1, a store's
    // MD5) are no such hash; empty then.
    static QByteArray announced(const QByteArray& linkedEtag, const QByteArray& etag);

    // Empty when the file cannot be read.
    static QByteArray of(const QString& path);

    // Hashes `path` on a utility thread (a large model takes seconds) and
    // calls `done` with whether it matches, on `context`'s thread, unless
    // `context` is gone by then.
    static void check(const QString& path, const QByteArray& expected, QObject* context,
                      std::function<void(bool matches)> done);
};
