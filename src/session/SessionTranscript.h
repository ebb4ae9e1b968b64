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
// manager publishes, in the three forms the screens and the save read. The
// manager keeps every recording's results, so a resumed meeting starts from
// its note's stored results and takes only what its own recording adds:
// results held when it resumed, or of chunks numbered before it, are an
// earlier meeting's.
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
    // results instead).
    void restore(const QString& structured, const QString& plain);
    // Marks `managerResults` and every chunk below `nextChunkIndex` as earlier
    // recordings'.
    void markEarlier(const QList<TranscriptionResult>& managerResults, qint64 nextChunkIndex);

    // Takes the manager's newest list and shows it. An unchanged list rebuilds
    // nothing, and a result added at the end only extends the texts.
    void update(const QList<TranscriptionResult>& managerResults);
    // Writes the plain (space-joined) and structured texts afresh, for the
    // final save after late results.
    void rebuild(const QList<TranscriptionResult>& managerResults);

    // The final texts, as rebuild() writes them.
    struct Texts {
        QString plain;
        QString structured;
        bool operator==(const Texts&) const = default;
    };
    // Makes this meeting's final texts from a later list of the manager, after
    // the session moved on: results of chunks from `endChunk` on are another
    // recording's. Nothing once the list has lost a result the meeting had
    // (the manager started anew).
    using LaterTexts = std::function<std::optional<Texts>(const QList<TranscriptionResult>&)>;
    LaterTexts laterTexts(const QList<TranscriptionResult>& managerResults, qint64 endChunk) const;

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
        QSet<QString> earlierIds;
        // The resumed recording's first chunk; nothing for a meeting not resumed.
        std::optional<qint64> firstResumedChunk;

        // The results that belong to the meeting: the restored ones, then
        // those the manager gained since the resume, below `endChunk`.
        QList<TranscriptionResult> results(const QList<TranscriptionResult>& managerResults,
                                           std::optional<qint64> endChunk = std::nullopt) const;
        Texts texts(const QList<TranscriptionResult>& managerResults,
                    std::optional<qint64> endChunk = std::nullopt) const;
    };

    Origin m_origin;
    QList<TranscriptionResult> m_kept;
    LiveTranscriptText m_live;
};
