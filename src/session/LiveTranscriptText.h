#pragma once

#include "transcription/TranscriptionResult.h"

#include <QList>
#include <QString>

// The plain and structured texts of a live transcript, kept with the results
// they were written from and where each result's part of them ends. An update
// keeps the part of the results that begin the new list unchanged and writes
// only the rest: a result landing at the end, the usual update, costs its own
// text and one copy of each form instead of building them again, which at the
// end of a 3-hour meeting is writing megabytes per result.
//
// Not thread-safe; one per session, used on the main thread.
class LiveTranscriptText {
public:
    // Brings both forms up to `sorted` (in time order), with `leading` (when not
    // empty) as the plain text's first part.
    void update(const QList<TranscriptionResult>& sorted, const QString& leading);

    // `leading` and the texts, joined by an empty line.
    const QString& plain() const { return m_plain; }
    // As StructuredTranscriptEncoder::encode gives it.
    const QString& structured() const { return m_structured; }

private:
    QList<TranscriptionResult> m_results;
    QString m_leading;
    QString m_plain;
    QString m_structured = QStringLiteral("[]");
    QList<qsizetype> m_plainEnds;      // where each result's text ends in m_plain
    QList<qsizetype> m_structuredEnds; // where each result's object ends in m_structured
};
