#pragma once

#include "LiveTranscriptText.h"

#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "transcription/TranscriptionResult.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// The transcript of one meeting session, built from the lists the recording
// manager publishes, in the three forms the screens and the save read. A
// resumed meeting starts from its note's stored results and takes only what
// its own recordings add: results the manager held when it resumed, and
// those of another meeting's recordings (which the manager may still take
// in), are not its own.
//
// Not thread-safe; one per session, used on the main thread.
class SessionTranscript : public ObservableObject {
public:
    // The newest kept results, as the live list shows them.
    Published<QList<TranscriptionResult>> transcriptionMessages{*this};
    // The kept results' texts, one paragraph each; a space-joined rebuild at the end.
    Published<QString> finalTranscript{*this};
    // The results as a JSON array, as the note stores them.
    Published<QString> structuredFinalTranscript{*this, QStringLiteral("[]")};

    // A new meeting: nothing restored or shown, every result of the manager its own.
    void clear();
    // A resumed meeting's stored transcript, its structured form and its plain
    // text, shown as they are. The stored results are listed (none when they
    // cannot be read, and the plain text is then kept in front of the new
    // results instead). Results of `recording`, the folder it was recorded
    // into last, that arrive from now on are its own: that recording's last
    // chunks may still be on their way.
    void restore(const QString& structured, const QString& plain, const QString& recording = {});
    // Marks the manager's results as held before the resume (the first time
    // after a restore, all of them; later only other recordings'), and the
    // recordings it takes results of, apart from the meeting's own, as another
    // meeting's.
    void markEarlier(const QList<TranscriptionResult>& managerResults, const QSet<QString>& managerRecordings);

    // Takes the manager's newest list and shows it. An unchanged list rebuilds
    // nothing, and a result added at the end only extends the texts.
    void update(const QList<TranscriptionResult>& managerResults);
    // Writes the plain (space-joined) and structured texts afresh, for the
    // final save after late results.
    void rebuild(const QList<TranscriptionResult>& managerResults);

    // Of the recordings the manager takes results of, those that are the meeting's.
    QSet<QString> ownRecordings(const QSet<QString>& managerRecordings) const;

    // Every kept result of the meeting, in time order: the whole of what the
    // live list shows the newest part of.
    const QList<TranscriptionResult>& kept() const { return m_kept; }
    // The shown results tagged by speaker, as notes generation and the chat read them.
    QString forAI() const;

private:
    // Which of the manager's results are the meeting's, and what it holds of its own.
    struct Origin {
        QList<TranscriptionResult> restored;
        QString restoredText;
        bool resumed = false;
        bool marked = false;
        // The resumed note's earlier recording.
        QSet<QString> ownRecordings;
        QSet<QString> foreignRecordings;
        // Recording and id of each result held before the resume.
        QSet<QString> earlier;

        // The results that belong to the meeting: the restored ones, then
        // those the manager gained since the resume from the meeting's recordings.
        QList<TranscriptionResult> results(const QList<TranscriptionResult>& managerResults) const;
    };

    Origin m_origin;
    QList<TranscriptionResult> m_kept;
    LiveTranscriptText m_live;
};
