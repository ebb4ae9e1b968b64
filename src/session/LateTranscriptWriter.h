#pragma once

#include "SessionTranscript.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <vector>

class DatabaseNotifier;
struct TranscriptionResult;

// Brings a saved meeting's transcript up to date with the results that came
// after its final save stopped waiting for them (a slow model on the last
// chunk). Each time the recording manager's results change, the meeting's
// transcript is made again from them and, when it changed, written into the
// note's transcript and structured transcript through the store's one writer,
// after the save; the note's other columns keep what they hold. The texts are
// made whole each time, so a result is in them once however often they are
// written; a note deleted meanwhile is not written again. A meeting is
// followed until no chunk owes results any more or it is stopped; a meeting
// finished meanwhile (the next one) is followed beside it.
//
// Main thread only. A change is read on the next turn, when the manager has
// published all of it; a write in progress still lands after this object is gone.
class LateTranscriptWriter {
public:
    struct Source {
        std::function<const QList<TranscriptionResult>&()> results;
        // Whether a chunk still owes results.
        std::function<bool()> awaiting;
    };

    LateTranscriptWriter(DatabaseNotifier& notifier, Source source);

    // Follows the note `id` from its texts as they stand now.
    void follow(const QUuid& id, SessionTranscript::LaterTexts texts, SessionTranscript::Texts now);
    // The manager's results changed.
    void resultsChanged();
    // Stops following the note `id`.
    void stop(const QUuid& id);
    void stopAll();

private:
    struct Following {
        QUuid id;
        SessionTranscript::LaterTexts texts;
        SessionTranscript::Texts written;
    };
    void check();
    // Writes what `following` now holds, when it changed; false when the
    // manager's results no longer hold the meeting.
    bool bringUpToDate(Following& following, const QList<TranscriptionResult>& results);

    DatabaseNotifier& m_notifier;
    Source m_source;
    bool m_checkQueued = false;
    std::vector<Following> m_following;
    QObject m_context;
};
