#pragma once

#include <QList>
#include <QString>

struct TranscriptionResult;

// A stored note's transcript results as the meeting screen lists them:
// ascending by time, none when the structured transcript cannot be read.
// Decoded once per text, as the screen asks on every change it shows.
class StoredTranscript {
public:
    const QList<TranscriptionResult>& results(const QString& structuredTranscript);

private:
    QString m_source;
    QList<TranscriptionResult> m_results;
};
