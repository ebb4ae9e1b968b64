#pragma once

#include "platform/Error.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QByteArray;
class QJsonObject;

// One transcribed piece of a chunk. Identity is the chunk index, the source and
// eager/final; the text, timestamp and recording take no part in it.
struct TranscriptionResult {
    QString text;
    QDateTime timestamp; // start of the chunk the text came from
    bool isPartial = false;
    qint64 chunkIndex = 0;
    QString source; // "system", "mic" or "combined"
    bool isEager = false;
    // The folder of the recording whose chunk the text came from: which meeting
    // it belongs to, whatever meeting runs when it arrives. Not stored: a
    // note's results are all its own.
    QString recording{};

    // "<chunkIndex>-<source>-eager" or "<chunkIndex>-<source>-final".
    QString id() const;

    // All six keys with the right types; unknown keys are ignored.
    static Result<TranscriptionResult> fromJson(const QJsonObject& object);

    // The stored form of a meeting's results: a pretty-printed JSON array whose
    // objects hold the six keys in field order, the timestamp as ISO 8601 UTC
    // with whole seconds.
    static QByteArray encodeArray(const QList<TranscriptionResult>& results);
    // Fails as a whole when any element lacks a key or has a value of another type.
    static Result<QList<TranscriptionResult>> decodeArray(const QByteArray& json);
};
