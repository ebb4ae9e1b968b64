#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Pasteboard;
struct TranscriptionResult;

// One speaker turn of a transcript: consecutive results of one source and one
// kind (eager or final). `timestamp` is that of the result that opened it;
// `texts` are the results' trimmed texts, never empty ones.
struct TranscriptEntry {
    QString source;
    QDateTime timestamp;
    QStringList texts;
    bool isEager = false;

    friend bool operator==(const TranscriptEntry&, const TranscriptEntry&) = default;
};

// How the meeting screen and the live transcript read a list of transcription
// results: in timestamp order, grouped into entries, labelled and coloured per
// source, and exported as the plain "SESSION TRANSCRIPT" text. Pure functions of
// their input (the colours follow the current appearance).
namespace TranscriptEntries {
// Ascending by timestamp; equal timestamps keep their order.
QList<TranscriptionResult> sorted(QList<TranscriptionResult> results);
QList<TranscriptEntry> groupedEntries(const QList<TranscriptionResult>& results);
// The export of a non-empty list.
QString copyableTranscriptText(const QList<TranscriptionResult>& results);
// Puts the export of `results` on the pasteboard, or `plainTranscript`
// unchanged when there are no results.
void copyTranscript(const QList<TranscriptionResult>& results, const QString& plainTranscript,
                    Pasteboard& pasteboard);

// "You" for "mic", "Speaker" for "system", "Audio" for any other source.
QString rowLabel(const QString& source);
// The entry's texts joined by one space.
QString rowText(const TranscriptEntry& entry);
QColor labelColor(const QString& source);
QColor bodyColor(const TranscriptEntry& entry);
} // namespace TranscriptEntries
