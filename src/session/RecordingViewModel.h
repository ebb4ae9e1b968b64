#pragma once

#include "MeetingNotesGenerator.h"
#include "TranscriptData.h"
#include "TranscriptionHold.h"

#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "transcription/TranscriptionResult.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DatabaseManager;
class DatabaseNotifier;
class MeetingCheckpoint;
class MeetingClock;
class MeetingContents;
class MeetingEnd;
class MeetingNoteWriter;
class NotificationCenter;
class RecordingManager;
class SavedNoteReader;
class SessionAnnouncements;
class SessionNote;
class SessionRecorder;
class SessionTranscript;
struct Note;
struct SummaryProviderConfiguration;

// The one meeting session: carries a meeting from the start command to a saved
// note. Holds the published state every screen of the running meeting reads
// (clock, live transcript, notes, generation progress, feedback message) and
// the operations they call.
//
// Main thread only. Operations that wait (recording start and stop, the wait
// for late results, generation, the integrity check) return at once and call
// their completion later on the main thread; nothing blocks or spins an event
// loop. Completions and posted work are dropped once the session is gone.
//
// The session drives the meeting's lifecycle and publishes its state; the
// work is its parts': the recording (SessionRecorder), the rules of a start
// (MeetingStartRules), the note it writes to (SessionNote) and the note's
// writes (MeetingNoteWriter), the meeting's own texts (MeetingContents), the
// clock (MeetingClock), the transcript (SessionTranscript), the AI notes
// (MeetingNotesGenerator), the checkpoint (MeetingCheckpoint), the reading of
// a note to resume (SavedNoteReader), what it tells the rest of the
// application (SessionAnnouncements), and the decisions of the meeting's end
// (MeetingEnd): when its words count as stored, when its finish saves, what a
// quit waits for, and which earlier recordings are completed, and when.
class RecordingViewModel : public ObservableObject {
    // Made first: the properties below that each of them publishes are
    // references into it.
    std::unique_ptr<MeetingContents> m_contents;
    std::unique_ptr<MeetingNoteWriter> m_writer;
    std::unique_ptr<SessionAnnouncements> m_announcements;
    std::unique_ptr<SessionNote> m_note;
    std::unique_ptr<MeetingClock> m_clock;
    std::unique_ptr<SessionTranscript> m_transcript;
    std::unique_ptr<MeetingNotesGenerator> m_generator;

public:
    using TranscriptData = ::TranscriptData;
    template <class T> using Completion = std::function<void(T)>;

    struct Services {
        RecordingManager& recordingManager;
        DatabaseNotifier& notifier;
        DatabaseManager& databaseManager;
        NotificationCenter& notificationCenter;
        // What writes the meeting's AI notes.
        MeetingNotesGenerator::Services notes;
        // The clock the meeting's time is read from; tests move it ahead.
        std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc;
        // How far the recording meeting's row may lag behind the session.
        std::chrono::milliseconds checkpointDelay = std::chrono::seconds(2);
        // How long the final save waits for the recording's last results; by
        // default the recording's chunk length, about what a model takes on a
        // full chunk.
        std::optional<std::chrono::milliseconds> lateResultsLimit = std::nullopt;
        // Whether the disk has no room for a recording to start; when none is
        // given, RecordingRoom over the documents folder, where recordings go.
        std::function<bool()> diskIsFull = {};
    };

    static RecordingViewModel& shared();
    explicit RecordingViewModel(Services services);
    ~RecordingViewModel();
    RecordingViewModel(const RecordingViewModel&) = delete;
    RecordingViewModel& operator=(const RecordingViewModel&) = delete;

    Published<bool> isRecording{*this, false};
    Published<bool> isProcessing{*this, false};
    Published<QString>& recordingTimeString;
    Published<QDateTime>& recordingStartTime;
    Published<QString>& structuredFinalTranscript;
    Published<bool>& hasCreatedNoteForCurrentSession;
    Published<double>& meetingDuration;
    Published<QString>& meetingTitle;
    Published<QString>& userNotes;
    Published<QString>& aiSummary;
    Published<QString>& finalTranscript;
    Published<bool> isPaused{*this, false};
    Published<QList<TranscriptionResult>>& transcriptionMessages;
    Published<bool>& isGeneratingAISummary;
    Published<QString>& generationProgress;
    Published<bool> isWaitingForTranscription{*this, false};
    Published<std::optional<QString>> userFeedbackMessage{*this};
    // Why a recording stopped on its own (its sound server or last device went
    // away): shown until the user dismisses it or a recording starts again,
    // unlike userFeedbackMessage.
    Published<std::optional<QString>> recordingStoppedMessage{*this};
    Published<bool> isMicMuted{*this, false};
    Published<bool> isStartingMeeting{*this, false};
    Published<bool> isResumingMeeting{*this, false};
    Published<std::optional<QUuid>>& resumedNoteId;
    Published<std::optional<QUuid>>& currentSessionNoteId;
    Published<std::optional<QUuid>>& activeMeetingNoteId;
    Published<std::optional<QString>>& meetingPromptOverride;
    // Saved meetings whose transcripts are being completed with chunks an
    // earlier run of the program left untranscribed.
    Published<QSet<QUuid>> meetingsBeingCompleted{*this};
    // Why the words of the meeting recording now, or of the last one, are not
    // being transcribed: set as the meeting starts, or as its model fails while
    // it records; kept after it stops, in words for a stopped meeting, until
    // the model is ready (its words are then added to it) or another meeting starts.
    Published<std::optional<TranscriptionHold>> transcriptionHold{*this};

    std::optional<QUrl>& currentRecordingURL;

    // `completion` learns the meeting to show at once; its row is written when
    // the store's queue comes to it. None, with the reason as the feedback
    // message, while the store can't keep meetings. Asked while a stopped
    // meeting is being finished, it starts once that one is saved (see
    // MeetingEnd::afterFinish()).
    void startNewMeeting(Completion<std::optional<QUuid>> completion);
    void beginRecording(Completion<bool> completion = {});
    void toggleMicrophone();
    void pauseRecording();
    void resumeRecording();
    // Stops the recording, waits for the results of its last chunks, generates
    // the AI notes when asked, and saves. A finish asked for while one is under
    // way learns that one's outcome.
    void finishMeeting(bool generateNotes, Completion<bool> completion = {});
    // Ends the meeting for a quit, all of it by `limit` from this call (see
    // MeetingEnd::quit()). A meeting recording or finishing is saved at once as
    // it stands (a desktop may end the program soon after asking it to quit),
    // then finished as a stop finishes it; AI notes not in by then are given
    // up. A meeting held unsaved (holdsStoppedMeeting()) is saved again. The
    // quit then waits for the words the meeting's chunks still owe
    // (owesLateResults()); those later than the limit are added to the saved
    // meeting as they come. `done(saved)` at the end; at once, with true, when
    // no meeting is recording, finishing or unsaved and none owes words;
    // false when the save failed or the store had not answered it by the
    // limit: the session then keeps the meeting. Starts are refused from this
    // call on (isQuitting()). A second call brings the end forward when its
    // limit is sooner.
    void finishBeforeQuit(Completion<bool> done, std::chrono::milliseconds limit);
    // Whether a chunk of a meeting this session finishes or finished still owes
    // results that are to be added to it: what a quit waits for, for a while,
    // before it leaves them to the next start.
    bool owesLateResults() const;
    // From the stop of a finish to the end of its save.
    bool isFinishing() const;
    // A finish under way was asked to write the meeting's AI notes.
    bool isFinishingWithNotes() const;
    void resetSession();
    void startTimer();
    // What each second's tick does: shows the running time, and keeps it in
    // the row for a crash.
    void updateRecordingTime();

    // Every result of the meeting that passed the silence filter, in time
    // order: the whole of what transcriptionMessages shows the newest 1000 of.
    const QList<TranscriptionResult>& keptTranscriptionMessages() const;
    TranscriptData transcriptData() const;

    // The session holds its meeting stopped and unsaved (the save after the
    // stop failed): neither starting, recording nor finishing it.
    bool holdsStoppedMeeting() const;
    // From a quit's request until it is called off, or the program ends: no meeting starts meanwhile.
    bool isQuitting() const;
    // Whether the disk has no room for a recording now; the user is told so.
    bool tellIfNoRoomToRecord();
    // The last start or resume was refused before anything recorded and the
    // user told why: the recording manager's error, if any, is older than it.
    bool startWasRefused() const { return m_startRefused; }

    // The user asks for the held meeting's local model again at once.
    void retryTranscriptionModel();
    // The user asks for the held meeting's Whisper model to be downloaded
    // again: damaged files are replaced, and the model loads once it is in.
    void downloadTranscriptionModelAgain();

    void saveIfIdle(Completion<bool> completion = {});
    void resumeMeeting(const Note& note, Completion<std::optional<QUuid>> completion = {});
    void prepareResume(const Note& note);

    // Notes and title generation, as the meeting's parts do them.
    bool isAIConfigured() const;
    // What to set up before notes can be written; nothing when ready.
    std::optional<QString> aiSetupMessage() const;
    // Fills the prompt with the meeting, asks the provider, keeps the answer
    // (or the error text) as aiSummary and, for an untitled meeting, asks for
    // a title; `completion` once all of it is done. Unlike a finish with notes
    // it does not show as generating.
    void generateAISummary(std::function<void()> completion = {});
    void generateTitle(const QString& summary, const SummaryProviderConfiguration& configuration,
                       Completion<std::optional<QString>> completion);
    // Each result as "<system>…</system>" or "<user>…</user>" and an empty line, in time order.
    static QString formatTranscriptForAI(const QList<TranscriptionResult>& results);
    // The results in time order as the note's structured transcript stores them.
    static QString encodeStructuredTranscript(const QList<TranscriptionResult>& results);

private:
    // The owner of the decisions of the meeting's end, over this session's parts.
    std::unique_ptr<MeetingEnd> makeMeetingEnd();
    // Runs `work` on the main thread's next turn unless the session is gone by then.
    void later(std::function<void()> work);
    // Hands `completion` the session's note, its row inserted first when there is none.
    void ensureSessionNote(Completion<QUuid> completion);
    void discardEmptySession();
    // Whether a meeting may not start or resume now (the notes store can't keep
    // it, or the disk has no room to record it); the user is told why.
    bool refusedToStart();
    // Whether a start or a resume is refused because the program is quitting; the user is told so.
    bool refusedWhileQuitting();
    void startRecording(Completion<bool> completion);
    void stopRecording(std::function<void()> completion = {});
    // The recording is over: its length is kept and the meeting shows as stopped.
    void markStopped();
    void stopTimer();
    void applyTranscriptions(const QList<TranscriptionResult>& results);
    // The final texts written afresh from everything the recording manager holds.
    void rebuildTranscriptFromManager();
    // Marks what the recording manager holds now, and every chunk it numbered
    // so far, as earlier recordings' results.
    void rememberEarlierResults();
    // The finish's save answered: the meeting is closed, or the user told why
    // it could not be; after a loss, one notice tells both.
    void meetingFinished(bool saved);
    // The recording ended because its last sound device went away: the meeting
    // is finished and saved with what was recorded.
    void endMeetingAfterLoss();
    void generateMeetingNotes(std::function<void()> completion);
    void saveMeeting(bool isResuming, Completion<bool> completion);
    // The stop notice of a recording that stopped on its own, told again with the save's outcome.
    void tellSaveAfterStop(bool saved);
    // Tells a failed save of a meeting its stop left unsaved in the stop's notice; whether it did.
    bool toldInStopNotice(bool saved);
    // `failureTold`: a failed save is already in the stop notice, so no message of its own.
    void finishSave(bool ok, Completion<bool> completion, bool failureTold = false);
    // Queues the recording meeting's checkpoint (MeetingCheckpoint::Write).
    void writeCheckpoint(std::function<void(bool)> written);
    // Sets the recording meeting's hold from what the recording manager says now.
    void updateTranscriptionHold();

    Services m_services;
    std::unique_ptr<QObject> m_context;
    // The finish under way ends a recording that stopped on its own: its stop
    // notice tells the save's outcome.
    bool m_finishAfterLoss = false;
    // Why, as the recording manager told it at the stop; later errors do not change it.
    std::optional<Error> m_lossCause;
    // The stop notice to tell instead once the meeting a loss left unsaved is saved.
    std::optional<QString> m_stopNoticeOnceSaved;
    bool m_startRefused = false;
    // The last save of the meeting failed, and the session still holds it.
    bool m_saveFailed = false;
    std::unique_ptr<SavedNoteReader> m_noteReader;
    std::unique_ptr<SessionRecorder> m_recorder;
    // Keeps the recording meeting's row a few seconds behind, for a crash.
    std::unique_ptr<MeetingCheckpoint> m_checkpoint;
    // Made last: it reads and drives the parts above.
    std::unique_ptr<MeetingEnd> m_end;
    std::vector<Subscription> cancellables;
};
