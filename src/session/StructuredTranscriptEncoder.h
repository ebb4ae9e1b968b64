#pragma once

#include "transcription/TranscriptionResult.h"

#include <QHash>
#include <QList>
#include <QString>

// Writes the structured transcript of a meeting that grows one result at a
// time: each result's JSON object is encoded once and kept, so an update costs
// the new results and the assembly, not a fresh encoding of the whole meeting.
// The text is "[]" for no results, else the pretty-printed JSON array with the
// keys in field order and ISO 8601 dates; "{}" when a text is not UTF-8.
//
// Not thread-safe; one per session, used on the main thread.
class StructuredTranscriptEncoder {
public:
    // `sorted` is in time order.
    QString encode(const QList<TranscriptionResult>& sorted);

private:
    // A result's identity; cheap to hash, unlike a key built from its text.
    struct Identity {
        qint64 chunkIndex;
        QString source;
        bool isEager;
        friend bool operator==(const Identity&, const Identity&) = default;
        friend size_t qHash(const Identity& identity, size_t seed = 0) {
            return qHashMulti(seed, identity.chunkIndex, identity.source, identity.isEager);
        }
    };
    struct Encoded {
        TranscriptionResult result;
        QString object;
        quint64 generation; // of the last encoding that used it
    };
    // Objects by identity, each with the result it was encoded from: it serves
    // only a result equal in every field.
    QHash<Identity, Encoded> m_objects;
    quint64 m_generation = 0;
    qsizetype m_lastSize = 0;
};
