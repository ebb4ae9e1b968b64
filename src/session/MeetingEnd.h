#pragma once

#include "LateResultsWait.h"

#include "platform/SingleShotTimer.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DatabaseManager;
class DatabaseNotifier;
class LateTranscriptWriter;
class RecordingManager;
class TranscriptRecovery;

// The end of a meeting, decided in one place: when the words of a chunk count
// as stored, when a finish may save, what a quit waits for, and which saved
// meetings the chunks earlier recordings left untranscribed are completed
// into, and when.
//
// Words count as stored (RecordingManager's stored gate, installed here; the
// chunk ledger marks a chunk answered only then): a saved meeting's once
// LateTranscriptWriter's writes of them are in; the recording meeting's once
// its next checkpoint is written; a finishing meeting's once its final save
// is in; else never, so the next start transcribes them again.
//
// A finish waits for the stopped recording's last results (LateResultsWait),
// then for the AI notes when asked, then saves; results later than its wait
// go into the saved note as they come. A quit cuts both waits to its limit.
// Start-up and a local model becoming ready complete earlier recordings
// (TranscriptRecovery), passing by the meeting recorded or finished now: its
// save writes its whole transcript and would drop words added beside it, so
// they are completed once that save is done.
//
// The session (RecordingViewModel) drives it and does the steps it decides:
// the checkpoint, the notes, the save. Main thread only; its delays run on
// `timers`. Completions posted or waited for are dropped with this object.
class MeetingEnd {
public:
    // The session's meeting as it stands.
    struct State {
        bool recording = false;
        bool starting = false;
        bool resuming = false;
        // The recording meeting's row is kept a few seconds behind (MeetingCheckpoint).
        bool checkpointing = false;
        // The meeting the session holds, the note it started, and the note it resumed.
        std::optional<QUuid> active;
        std::optional<QUuid> sessionNote;
        std::optional<QUuid> resumedNote;
    };

    // What it reads of the session and asks of it.
    struct Meeting {
        std::function<State()> state;
        // Of the recordings whose results the recording manager takes, those that are the meeting's own.
        std::function<QSet<QString>()> ownRecordings;
        // Queues the recording meeting's checkpoint; `written(ok)` once the store answered.
        std::function<void(std::function<void(bool)> written)> writeCheckpoint;
        // The finish's wait for its last results is over; `waited`: it waited, and they may have come.
        std::function<void(bool waited)> lastResultsIn;
        // Writes the meeting's AI notes; `done` once they are in or failed.
        std::function<void(std::function<void()> done)> writeNotes;
        // The finish's save, as the meeting stands; `saved(ok)` once the store answered.
        std::function<void(bool wasResuming, std::function<void(bool)> saved)> save;
        // The finish is over (isFinishing() is false): the session closes the
        // saved meeting, or tells why it could not. Before the finish's completions.
        std::function<void(bool saved)> finished;
        // The saved meetings being completed now.
        std::function<void(const QSet<QUuid>&)> completing;
    };

    struct Services {
        RecordingManager& recordingManager;
        DatabaseManager& databaseManager;
        DatabaseNotifier& notifier;
        // Whether the stopped recording's chunks still owe results, and a chunk's length.
        LateResultsWait::Source lastResults;
        // How long a finish waits for them at most; by default a chunk's length.
        std::optional<std::chrono::milliseconds> lateResultsLimit;
        // How long a quit waits when it names no limit.
        std::chrono::milliseconds quitLimit;
        SingleShotTimer::Factory timers;
    };

    // Completes the earlier recordings on the next turn.
    MeetingEnd(Services services, Meeting meeting);
    ~MeetingEnd();
    MeetingEnd(const MeetingEnd&) = delete;
    MeetingEnd& operator=(const MeetingEnd&) = delete;

    // A finish starts, the recording about to stop; `done(saved)` at its end.
    // False, with `done` told at the end of the finish under way, when there is one.
    bool begin(bool writesNotes, std::function<void(bool)> done = {});
    // The finishing meeting's recording has stopped and its last chunk is
    // closed: waits for its last results, then for the notes when asked, then saves.
    void recordingStopped();
    // From begin() to the end of the finish's save.
    bool isFinishing() const { return m_finish.has_value(); }
    bool writesNotes() const { return m_finish && m_finish->writesNotes; }
    bool wasResuming() const { return m_finish && m_finish->wasResuming; }

    // The finish under way ends for a quit: its waits end once `limit`
    // (Services::quitLimit when none) has passed since the first such call;
    // AI notes not in by then are given up, results still owed go into the
    // saved meeting as they come. `done(saved)` at its end. True for the first
    // call: the session then saves the meeting at once as it stands.
    bool quit(std::function<void(bool)> done, std::optional<std::chrono::milliseconds> limit = std::nullopt);
    // Whether a chunk still owes results that are to be added to a meeting: what
    // a quit waits for, for a while, before it leaves them to the next start.
    bool owesLateResults() const;

    // While a stopped meeting is being finished (not while it records), a
    // start or a resume asked for runs `then` once that meeting is saved, or
    // `refused` when its save failed and it stays the meeting; true then. The
    // finish stops waiting for its last words, which go into its saved note as
    // they come, so the next meeting records at once.
    bool afterFinish(std::function<void()> then, std::function<void()> refused);
    // The saved note `id` is resumed as it reads now: its recordings' results
    // are the resumed meeting's from here on, no longer written into its row.
    void stopFollowing(const QUuid& id);

    // Runs `stored` once the words of a chunk of `recording`, just answered,
    // are in the store; never when nothing holds them there.
    void afterWordsStored(const QString& recording, std::function<void()> stored);

private:
    // The finish under way.
    struct Finish {
        // Which of this object's finishes it is: an answer meant for an earlier one changes nothing.
        quint64 number = 0;
        bool wasResuming = false;
        bool writesNotes = false;
        bool quitting = false;
        // Its last results are in: its save waits for the AI notes to end, or to be given up.
        bool savesAfterNotes = false;
        // Told whether the meeting was saved, when the finish ends.
        std::vector<std::function<void(bool)>> waiting;
        // Chunks answered while it finishes, whose words its final save holds.
        std::vector<std::function<void()>> awaitingSave;
    };

    // Results the finish stopped waiting for go into the saved note as they come.
    void followLateResults();
    // The AI notes are in, or given up: the finish saves.
    void notesEnded();
    void end(bool saved);
    // Whether the note is the meeting recorded or finished now.
    bool isBusy(const QUuid& id) const;
    bool isUnderWay(const State& meeting) const;
    // The local model has loaded: the chunks left unanswered for want of it
    // are completed, a recording or finishing meeting's once its finish has saved.
    void localModelReady();
    void completeEarlierRecordings();

    Services m_services;
    Meeting m_meeting;
    std::unique_ptr<LateResultsWait> m_lateResults;
    std::unique_ptr<LateTranscriptWriter> m_lateTranscript;
    std::unique_ptr<TranscriptRecovery> m_recovery;
    std::optional<Finish> m_finish;
    quint64 m_finishCount = 0;
    // A local model became ready while a meeting recorded or finished: the
    // earlier recordings are completed once it is saved.
    bool m_completeAfterFinish = false;
    // Gone first, with the deadline and every posted completion.
    QObject m_context;
    // When a quit's waits end; the finish's notes are given up then.
    SingleShotTimer* m_quitDeadline;
};
