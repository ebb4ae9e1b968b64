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
// A finish goes through its phases in order: the recording stops, the finish
// waits for its last results (LateResultsWait), then for the AI notes when
// asked, then saves; results later than its wait go into the saved note as
// they come. A call out of that order changes nothing.
//
// A quit has one deadline, its limit counted from the moment it is asked,
// whatever phase the finish is in. The finish's waits end a little before it
// (`saveReserve`), so that the save they lead to is answered by then; once the
// meeting is saved the quit waits, until the deadline at most, for the words
// its chunks still owe. Chunks of earlier recordings being completed are not
// waited for: their words are completed again at the next start. A meeting the
// session holds unsaved (its last save failed) is saved again. The quit ends
// unsaved, and is called off, when that save fails or is still unanswered at
// the deadline: the program then stays with the meeting. While a quit runs,
// and after one that ended saved, no meeting starts (isQuitting()).
//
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
        // The session holds its meeting stopped and unsaved: its last save failed.
        bool unsaved = false;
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
        // Whether the chunks of the meeting's own recordings still owe results, and a chunk's length.
        LateResultsWait::Source lastResults;
        // How long a finish waits for them at most; by default a chunk's length.
        std::optional<std::chrono::milliseconds> lateResultsLimit;
        SingleShotTimer::Factory timers;
        // How long before a quit's deadline the finish's waits end: the time
        // its save has to be answered by the deadline. A save begun later
        // (the recording stopped after the deadline) has as long from its start.
        std::chrono::milliseconds saveReserve = std::chrono::seconds(2);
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
    // closed: waits for its last results, then for the notes when asked, then
    // saves. Once per finish; nothing without one.
    void recordingStopped();
    // From begin() to the end of the finish's save.
    bool isFinishing() const { return m_finish.has_value(); }
    bool writesNotes() const { return m_finish && m_finish->writesNotes; }
    bool wasResuming() const { return m_finish && m_finish->wasResuming; }

    // The program quits: the finish under way, if any, ends (a meeting held
    // unsaved is saved again), then the quit waits for the words a meeting's
    // chunks still owe (owesLateResults()), all of it by `limit` from now. AI
    // notes not in by then are given up; words still owed then go into the
    // saved meeting as they come, or are transcribed at the next start.
    // `done(saved)` at the end: false, which calls the quit off, when the
    // save failed or the store has not answered it by the deadline (the
    // finish goes on and ends when it answers). A later call's limit brings
    // the deadline forward when it is sooner, never back. True for the first
    // call while a finish is under way: the session then saves the meeting at
    // once as it stands.
    bool quit(std::function<void(bool)> done, std::chrono::milliseconds limit);
    // From a quit's request until it is called off; after a quit that ended
    // saved, until the event loop ends (the program with it): no meeting may
    // start meanwhile.
    bool isQuitting() const { return m_quit.has_value() || m_quitEnded; }
    // Whether the chunks of a meeting this session finishes or finished still
    // owe words that are to be added to it: what a quit waits for, for a
    // while, before it leaves them to the next start.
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
    // The finish under way: the phase it is in, in this order.
    enum class Phase { stopping, awaitingLastResults, writingNotes, saving };
    struct Finish {
        // Which of this object's finishes it is: an answer meant for an earlier one changes nothing.
        quint64 number = 0;
        Phase phase = Phase::stopping;
        bool wasResuming = false;
        bool writesNotes = false;
        // A start waits for it: its wait for the last results ends at once.
        bool hurried = false;
        // Its save, under a quit, has had its reserve: the quit's deadline calls the quit off.
        bool reserveOver = false;
        // Told whether the meeting was saved, when the finish ends.
        std::vector<std::function<void(bool)>> waiting;
        // Chunks answered while it finishes, whose words its final save holds.
        std::vector<std::function<void()>> awaitingSave;
    };
    // The quit asked for.
    struct Quit {
        // Two per request (the end of the finish's waits, and the deadline), the soonest of each counting,
        // and one per save it waits for (its reserve).
        std::vector<SingleShotTimer*> deadlines;
        bool waitsOver = false;
        bool deadlinePassed = false;
        // Told at its end.
        std::vector<std::function<void(bool)>> waiting;
    };

    // Whether the finish under way is finish `number`, in `phase`.
    bool isIn(quint64 number, Phase phase) const;
    void lastResultsIn(bool waited);
    // Results the finish stopped waiting for go into the saved note as they come.
    void followLateResults();
    void save();
    void end(bool saved);
    // The quit's deadline is `limit` from now unless it is sooner already.
    void quitBy(std::chrono::milliseconds limit);
    // Runs `passed` in `delay` unless the quit has ended by then.
    void atQuitTime(std::chrono::milliseconds delay, std::function<void()> passed);
    // The save under way has `saveReserve` from now to be answered before the quit may call it off.
    void giveSaveItsReserve();
    // The meeting held unsaved is saved again, as a finish that only saves.
    void saveHeldMeeting();
    // The finish's waits are over: those of the phase it is in end now.
    void quitWaitsOver();
    // The deadline has passed: the quit ends, called off when the save is still unanswered.
    void quitDeadlinePassed();
    // The finish is over: the quit waits for the words still owed.
    void quitAfterFinish(bool saved);
    // Once, whoever asks: the quit is taken first, so an end asked for by its own completions finds none.
    void endQuit(bool saved);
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
    // The quit's wait for the words still owed once the finish is over; its deadline ends it.
    std::unique_ptr<LateResultsWait> m_owedWords;
    std::unique_ptr<LateTranscriptWriter> m_lateTranscript;
    std::unique_ptr<TranscriptRecovery> m_recovery;
    std::optional<Finish> m_finish;
    quint64 m_finishCount = 0;
    std::optional<Quit> m_quit;
    // A quit ended with the meeting saved: the program ends with the event loop.
    bool m_quitEnded = false;
    // A finish stopped waiting for its last results while they were still
    // owed: they go into the saved note as they come.
    bool m_lastResultsOwed = false;
    // A local model became ready while a meeting recorded or finished: the
    // earlier recordings are completed once it is saved.
    bool m_completeAfterFinish = false;
    // Gone first, with every posted completion.
    QObject m_context;
};
