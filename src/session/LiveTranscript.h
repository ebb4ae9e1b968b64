#pragma once

#include <QList>
#include <QSet>
#include <QString>

struct TranscriptionResult;

// The forms of a meeting's transcript built from the recording's results. Pure
// functions; every sort is stable by timestamp, so the two sources of one chunk
// keep the order in which they were listed.
namespace LiveTranscript {

inline constexpr qsizetype maxTranscriptionMessages = 1000;

// The whole texts that transcription hears in silence, lower-case.
const QSet<QString>& silencePhrasesToFilter();
bool isSilencePhrase(const QString& text);

QList<TranscriptionResult> sortedByTime(QList<TranscriptionResult> results);
// Silence phrases dropped, then sorted by time.
QList<TranscriptionResult> keptInTimeOrder(const QList<TranscriptionResult>& results);
// The newest maxTranscriptionMessages of a time-ordered list.
QList<TranscriptionResult> displayed(const QList<TranscriptionResult>& sorted);
// The texts joined by `separator`, with `leading` text (when not empty) first.
QString plainText(const QList<TranscriptionResult>& sorted, const QString& separator,
                  const QString& leading = {});
// Each result as "<system>…</system>" (system audio) or "<user>…</user>"
// (every other source), followed by an empty line, in time order.
QString formatTranscriptForAI(const QList<TranscriptionResult>& results);

} // namespace LiveTranscript
