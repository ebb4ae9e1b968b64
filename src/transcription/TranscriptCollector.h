#pragma once

#include "TranscriptionResult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

struct AudioChunk;

// What becomes of the text an engine recognized in one file of a chunk: blanks
// are dropped, the words it repeats from the previous text of its source in
// the same recording are cut off (another meeting's late words never cut this
// one's), and the result is kept under its chunk folder, ordered by
// timestamp. Main thread only.
class TranscriptCollector {
public:
    // The result to deliver, carrying `recording`, or nothing when no words are
    // left. A snapshot's text is cut too, but does not become the previous
    // text of its source.
    std::optional<TranscriptionResult> collect(const QString& text, const AudioChunk& chunk, qint64 index,
                                               const QUrl& folder, const QString& source,
                                               const QString& recording = {});

    // The kept results of one chunk folder, ordered by timestamp.
    QList<TranscriptionResult> meetingTranscripts(const QUrl& folder) const {
        return m_meetingTranscripts.value(folder);
    }

    // Forgets the previous texts of every source, so a new recording's first
    // words are not cut as a repeat of the last one's.
    void resetPreviousTranscripts();

private:
    void store(const QUrl& folder, const TranscriptionResult& result);
    QString& previousText(const QString& source, const QString& recording);

    struct PreviousTexts {
        QString lastTranscribedSystemText;
        QString lastTranscribedMicText;
        QString lastTranscribedCombinedText;
    };

    QHash<QUrl, QList<TranscriptionResult>> m_meetingTranscripts;
    QHash<QString, PreviousTexts> m_previous;
};
