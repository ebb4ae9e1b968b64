#pragma once

#include <QHash>
#include <QList>
#include <QString>

struct TranscriptionResult;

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
    // Objects of the last encoding, by everything that goes into them.
    QHash<QString, QString> m_objects;
    qsizetype m_lastSize = 0;
};
