/*
 * Runs one meeting at a time, from its start to its saved note, by joining parts that hold its
 * contents, note, clock, transcript, recorder and checkpoints. A new meeting takes
 * startNewMeeting() and then beginRecording(); a resumed one takes resumeMeeting() alone. While it
 * records, results, typed notes and clock ticks ask for checkpoints. finishMeeting(), or
 * endMeetingAfterLoss() when the recording stopped by itself, hands over to MeetingEnd, which
 * calls back here for the last results, the notes and the save. A failed save leaves the meeting
 * held, so that it can be saved again.
 */
#include "RecordingViewModel.h"

#include "DeviceLossNotice.h"
#include "LateResultsWait.h"
#include "LiveTranscript.h"
#include "MeetingCheckpoint.h"
#include "MeetingClock.h"
#include "MeetingContents.h"
#include "MeetingEnd.h"
#include "MeetingNoteWriter.h"
#include "MeetingNotesGenerator.h"
#include "MeetingStartRules.h"
#include "RecordingRoom.h"
#include "SavedNoteReader.h"
#include "SessionAnnouncements.h"
#include "SessionNote.h"
#include "SessionRecorder.h"
#include "SessionTranscript.h"
#include "StructuredTranscriptEncoder.h"

#include "audio/RecordingError.h"
#include "platform/Completion.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/SharedInstance.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/Note.h"
#include "transcription/RecordingManager.h"


namespace {

// Filled by position, so the order must stay that of MeetingStartRules::Session: the two flags,
// and likewise the two ids, have the same type and would compile if swapped.
MeetingStartRules::Session startState(const RecordingViewModel& session) {
    return {session.isRecording(), session.isStartingMeeting(), session.activeMeetingNoteId(),
            session.currentSessionNoteId()};
}

} // namespace

RecordingViewModel& RecordingViewModel::shared() {
    return SharedInstance<RecordingViewModel>::get("RecordingViewModel");
}

// Members are initialised in the order the class declares them, not the order written here. The
// parts have to be declared before the properties taken from them, and m_services after the parts
// that still read `services`, since it is moved from there. The callbacks given to the parts use
// members that are set later, so no part may call one while it is being built.
RecordingViewModel::RecordingViewModel(Services services)
    : m_contents(std::make_unique<MeetingContents>()),
      m_writer(std::make_unique<MeetingNoteWriter>(
          MeetingNoteWriter::Services{.notifier = services.notifier, .databaseManager = services.databaseManager},
          [this] { return m_contents->noteContents(finalTranscript(), structuredFinalTranscript()); })),
      m_announcements(std::make_unique<SessionAnnouncements>(services.notificationCenter)),
      m_note(std::make_unique<SessionNote>(
          *m_writer, [this](const QUuid& id) { m_announcements->noteCreated(id); },
          [this](const QString& warning) { userFeedbackMessage = warning; })),
      m_clock(std::make_unique<MeetingClock>(services.now, [this] { updateRecordingTime(); })),
      m_transcript(std::make_unique<SessionTranscript>()),
      m_generator(std::make_unique<MeetingNotesGenerator>(services.notes)),
      recordingTimeString(m_clock->recordingTimeString), recordingStartTime(m_clock->recordingStartTime),
      structuredFinalTranscript(m_transcript->structuredFinalTranscript),
      hasCreatedNoteForCurrentSession(m_note->hasCreatedNoteForCurrentSession),
      meetingDuration(m_contents->meetingDuration), meetingTitle(m_contents->meetingTitle),
      userNotes(m_contents->userNotes), aiSummary(m_contents->aiSummary),
      finalTranscript(m_transcript->finalTranscript), transcriptionMessages(m_transcript->transcriptionMessages),
      isGeneratingAISummary(m_generator->isGeneratingAISummary),
      generationProgress(m_generator->generationProgress), resumedNoteId(m_note->resumedNoteId),
      currentSessionNoteId(m_note->currentSessionNoteId), activeMeetingNoteId(m_note->activeMeetingNoteId),
      meetingPromptOverride(m_contents->meetingPromptOverride), currentRecordingURL(m_contents->currentRecordingURL),
      m_services(std::move(services)), m_context(std::make_unique<QObject>()),
      m_noteReader(std::make_unique<SavedNoteReader>(m_services.databaseManager)),
      m_recorder(std::make_unique<SessionRecorder>(
          m_services.recordingManager, [this](const QUrl& folder) { currentRecordingURL = folder; })),
      m_checkpoint(std::make_unique<MeetingCheckpoint>(
          [this](std::function<void()> written) { writeCheckpoint([written](bool) { written(); }); },
          m_services.checkpointDelay)),
      m_end(makeMeetingEnd()) {
    // A check passed in by the caller wins. The default asks the manager for its chunk length on
    // each call, so a changed length counts at the next start.
    if (!m_services.diskIsFull)
        m_services.diskIsFull = [this] {
            return RecordingRoom::lacking(Paths::homeDocumentsDirectory(),
                                          m_services.recordingManager.chunkDurationSeconds());
        };
    // Each part's change is the session's.
    const std::initializer_list<ObservableObject*> parts = {m_contents.get(), m_note.get(), m_clock.get(),
                                                            m_transcript.get(), m_generator.get()};
    for (ObservableObject* part : parts)
        cancellables.push_back(part->subscribeWillChange([this] { sendObjectWillChange(); }));
    cancellables.push_back(m_recorder->watchRecording([this](bool recording) {
        // This session clears its own flag before it stops the manager: a stop it
        // did not ask for, while it holds a meeting, is a recording whose last
        // sound device went away.
        const bool lost = !recording && isRecording() && activeMeetingNoteId().has_value();
        // Assigned only after `lost` was worked out: that test needs the flag as it was before
        // this change.
        isRecording = recording;
        if (recording)
            isStartingMeeting = false;
        if (lost)
            endMeetingAfterLoss();
        // Started before the quit was asked, it began recording after: the
        // quit finishes it as it finishes one that recorded then.
        if (recording && m_end->isQuitting())
            later([this] {
                // Tested again because this runs in a later turn: by then the recording may have
                // stopped, or finishBeforeQuit() may have begun the finish.
                if (isRecording() && !m_end->isFinishing())
                    finishMeeting(false);
            });
    }));
    cancellables.push_back(m_recorder->watchResults(
        [this](const QList<TranscriptionResult>& results) { applyTranscriptions(results); }));
    // Typed notes reach the session as they are edited; the checkpoint keeps them.
    cancellables.push_back(userNotes.subscribe([this](const QString&) { m_checkpoint->request(); }));
    auto& manager = m_services.recordingManager;
    // Posted, so updateTranscriptionHold() reads the manager after the change under way and not in
    // the middle of it. The generic parameter lets one lambda serve properties of different types.
    const auto holdChanged = [this](const auto&) { later([this] { updateTranscriptionHold(); }); };
    cancellables.push_back(manager.transcriptionMethod.subscribe(holdChanged));
    cancellables.push_back(manager.whisperKitModelSize.subscribe(holdChanged));
    cancellables.push_back(manager.downloadedModels.subscribe(holdChanged));
    cancellables.push_back(manager.currentlyDownloadingModels.subscribe(holdChanged));
    cancellables.push_back(manager.transcriptionModelLoaded.subscribe(holdChanged));
    cancellables.push_back(manager.modelLoadFailure.subscribe(holdChanged));
    cancellables.push_back(manager.isRecording.subscribe(holdChanged));
    // The model's words are added to the held meeting now (MeetingEnd).
    QObject::connect(&manager, &RecordingManager::localModelReady, m_context.get(), [this] {
        if (transcriptionHold())
            transcriptionHold = std::nullopt;
    });
}

// Gives MeetingEnd its view of the session as callbacks, so that it reads the state of the moment
// and holds no copy that could grow old. It decides the order of the finishing steps; the steps
// themselves stay here.
std::unique_ptr<MeetingEnd> RecordingViewModel::makeMeetingEnd() {
    return std::make_unique<MeetingEnd>(
        MeetingEnd::Services{.recordingManager = m_services.recordingManager,
                             .databaseManager = m_services.databaseManager,
                             .notifier = m_services.notifier,
                             .lastResults = LateResultsWait::Source::of(
                                 m_services.recordingManager,
                                 [this] { return m_transcript->ownRecordings(m_recorder->recordings()); }),
                             .lateResultsLimit = m_services.lateResultsLimit,
                             .timers = SingleShotTimer::system()},
        MeetingEnd::Meeting{
            .state =
                [this] {
                    // `unsaved` has the same conditions as holdsStoppedMeeting(), except for that
                    // method's test of a finish under way. A change to one belongs in the other
                    // too.
                    return MeetingEnd::State{.recording = isRecording(),
                                             .starting = isStartingMeeting(),
                                             .resuming = isResumingMeeting(),
                                             .checkpointing =
                                                 m_checkpoint->isStarted() && activeMeetingNoteId(),
                                             .unsaved = m_saveFailed && activeMeetingNoteId() &&
                                                        !isStartingMeeting() && !isRecording(),
                                             .active = activeMeetingNoteId(),
                                             .sessionNote = currentSessionNoteId(),
                                             .resumedNote = resumedNoteId()};
                },
            .ownRecordings = [this] { return m_transcript->ownRecordings(m_recorder->recordings()); },
            .writeCheckpoint =
                [this](std::function<void(bool)> written) { writeCheckpoint(std::move(written)); },
            .lastResultsIn =
                [this](bool waited) {
                    // Results that came in during a wait are not all in the transcript yet, so it
                    // is built again from the manager before the notes and the save use it.
                    if (waited)
                        rebuildTranscriptFromManager();
                    isWaitingForTranscription = false;
                },
            .writeNotes = [this](std::function<void()> done) { generateMeetingNotes(std::move(done)); },
            .save = [this](bool wasResuming,
                           Completion<bool> saved) { saveMeeting(wasResuming, std::move(saved)); },
            .finished = [this](bool saved) { meetingFinished(saved); },
            .completing = [this](const QSet<QUuid>& completing) { meetingsBeingCompleted = completing; }});
}

// Sets or replaces the hold but does not clear it. Clearing is left to the model becoming ready
// and to the start of a new recording.
void RecordingViewModel::updateTranscriptionHold() {
    const auto& manager = m_services.recordingManager;
    const bool recording = manager.isRecording();
    // A stopped meeting's hold stays, told in words for a meeting that no longer records.
    const auto kept = transcriptionHold();
    // While the manager records, the hold belongs to the active meeting; afterwards it belongs to
    // the meeting named in the kept hold, even if the session has let go of it. With neither there
    // is nothing to update.
    const auto id = recording ? activeMeetingNoteId() : kept ? std::optional(kept->meeting) : std::nullopt;
    if (!id)
        return;
    const auto hold = TranscriptionHold::of(
        *id, {manager.transcriptionMethod(), manager.whisperKitModelSize(), manager.downloadedModels(),
              manager.currentlyDownloadingModels(), manager.transcriptionModelLoaded(), manager.modelLoadFailure(),
              recording});
    // A model tried again between failures still holds the words: the hold stays until it is ready.
    if (hold && hold != transcriptionHold())
        transcriptionHold = hold;
}

void RecordingViewModel::retryTranscriptionModel() {
    // Said at once: a model that fails again brings back the same hold, and the user sees it ran.
    if (const auto held = transcriptionHold())
        transcriptionHold = held->trying(TranscriptionHold::Attempt::loading);
    m_services.recordingManager.loadLocalModelNow();
}

// Works like retryTranscriptionModel(): the attempt is shown before the manager is asked. Without
// a hold nothing is shown, but the download is still asked for.
void RecordingViewModel::downloadTranscriptionModelAgain() {
    if (const auto held = transcriptionHold())
        transcriptionHold = held->trying(TranscriptionHold::Attempt::downloading);
    m_services.recordingManager.downloadWhisperKitModel();
}

// Defined here because deleting the parts through their unique_ptr needs their full types, which
// this file includes.
RecordingViewModel::~RecordingViewModel() = default;

// Deferred steps of the session go through here. They capture `this`, so they are posted with
// m_context, an object that the session owns and that goes with it.
void RecordingViewModel::later(std::function<void()> work) {
    MainThread::post(m_context.get(), std::move(work));
}

void RecordingViewModel::resetSession() {
    // Comes first: clearing the contents below changes the typed notes, which asks for a
    // checkpoint, and while the active id is still set that checkpoint would write the emptied
    // contents over the meeting's row.
    m_checkpoint->stop();
    m_saveFailed = false;
    m_contents->clear();
    hasCreatedNoteForCurrentSession = false;
    isResumingMeeting = false;
    isStartingMeeting = false;
    isPaused = false;
    isMicMuted = false;
    m_clock->reset();
    currentSessionNoteId = std::nullopt;
    resumedNoteId = std::nullopt;
    activeMeetingNoteId = std::nullopt;
    // The notice why a recording stopped and the transcription hold are left as they are;
    // startRecording() clears them once a recording runs again.
    m_transcript->clear();
}

// The tests run from the strongest reason to the weakest: a quit refuses, a finish under way puts
// the whole call off until it ends, and a held session answers with its own meeting. Starting
// twice in a row therefore gives the second caller the first meeting's id, with nothing reset.
void RecordingViewModel::startNewMeeting(Completion<std::optional<QUuid>> completion) {
    if (refusedWhileQuitting())
        return completion(std::nullopt);
    if (m_end->afterFinish([this, completion] { startNewMeeting(completion); },
                           [done = orNothing(completion)] { done(std::nullopt); }))
        return;
    if (MeetingStartRules::isHeld(startState(*this)))
        return completion(MeetingStartRules::heldMeeting(startState(*this)));
    if (refusedToStart())
        return completion(std::nullopt);
    // Only after all refusals, so that a refused start leaves the session and its texts untouched.
    resetSession();
    // Set before the note is asked for: until its id arrives, this flag alone holds the session
    // against a second start.
    isStartingMeeting = true;
    ensureSessionNote([this, completion](const QUuid& id) {
        activeMeetingNoteId = id;
        completion(id);
    });
}

void RecordingViewModel::ensureSessionNote(Completion<QUuid> completion) {
    m_note->ensure(std::move(completion));
}

void RecordingViewModel::beginRecording(Completion<bool> completion) {
    const auto done = orNothing(std::move(completion));
    // Without a note there is nothing to record into. The flag is dropped so that this start no
    // longer holds the session.
    if (!currentSessionNoteId()) {
        isStartingMeeting = false;
        return done(false);
    }
    // A quit asked for since the start: nothing records, and the empty note goes.
    if (refusedWhileQuitting()) {
        discardEmptySession();
        return done(false);
    }
    // Success only ends the starting state. A failure gives up the whole session, together with
    // the row made for it if that row holds nothing.
    startRecording([this, done](bool ok) {
        if (ok)
            isStartingMeeting = false;
        else
            discardEmptySession();
        done(ok);
    });
}

void RecordingViewModel::discardEmptySession() {
    // Both this and the id are read before resetSession(), which clears what they are read from.
    // The removal captures the notifier and not the session, as it may run only after the row is
    // in.
    const bool empty =
        MeetingStartRules::isEmpty({m_note->hasStartingRow(), !transcriptionMessages().isEmpty(),
                                    currentRecordingURL.has_value(), finalTranscript(), aiSummary(), userNotes()});
    const auto id = currentSessionNoteId();
    resetSession();
    // A row still on its way is removed once it is in; a refused one is not there to remove.
    if (empty && id)
        m_note->discardStartingRow(*id, [&notifier = m_services.notifier, id = *id] { notifier.deleteNote(id); });
}

bool RecordingViewModel::refusedWhileQuitting() {
    if (!m_end->isQuitting())
        return false;
    userFeedbackMessage = MeetingStartRules::quittingText();
    m_startRefused = true;
    return true;
}

// Asks the store first and the disk second, and shows the message of the first that refuses. The
// flag is cleared on entry, so it tells of this attempt and not of an earlier one; true means the
// caller must not start.
bool RecordingViewModel::refusedToStart() {
    m_startRefused = false;
    if (const auto refusal = MeetingStartRules::storeRefusal(m_services.notifier.openProblem()))
        userFeedbackMessage = *refusal;
    else if (!tellIfNoRoomToRecord())
        return false;
    m_startRefused = true;
    return true;
}

bool RecordingViewModel::tellIfNoRoomToRecord() {
    if (!m_services.diskIsFull())
        return false;
    userFeedbackMessage = RecordingError{RecordingError::Case::diskFull, QString()}.description();
    return true;
}

// A meeting that no longer records but whose save failed. It still holds the session, and
// resumeMeeting() saves it again before it records on.
bool RecordingViewModel::holdsStoppedMeeting() const {
    return m_saveFailed && activeMeetingNoteId() && !isStartingMeeting() && !isRecording() && !m_end->isFinishing();
}

bool RecordingViewModel::isQuitting() const {
    return m_end->isQuitting();
}

// Shared by new and resumed meetings; isResumingMeeting() must be set before the call. What
// depends on a running recording, such as its folder, the clock and the checkpoints, waits for the
// recorder's answer.
void RecordingViewModel::startRecording(Completion<bool> completion) {
    if (const auto notice = m_recorder->ensureUsableMethod())
        userFeedbackMessage = *notice;
    const bool resuming = isResumingMeeting();
    // Marks what the manager holds already before the recorder adds to it, so the transcript can
    // tell earlier results from those of this recording.
    if (resuming)
        rememberEarlierResults();
    m_clock->startAt(0);
    m_recorder->start(resuming, [this, resuming, completion](Result<void> started) {
        if (!started) {
            userFeedbackMessage = started.error().description;
            return completion(false);
        }
        // The microphone may have been muted before or during the start, so the choice is passed
        // on once there is a recording to mute.
        m_recorder->setMuted(isMicMuted());
        m_services.recordingManager.recordingBelongsTo(m_recorder->folder(), activeMeetingNoteId());
        // Recording again: why the last recording stopped is no longer news.
        recordingStoppedMessage = std::nullopt;
        m_stopNoticeOnceSaved.reset();
        if (transcriptionHold())
            transcriptionHold = std::nullopt;
        // The resumed note's saved transcript becomes the live one.
        if (resuming)
            later([this] { applyTranscriptions(m_recorder->results()); });
        // The clock ran from 0 while the recorder started; now it is set to the real beginning. A
        // meeting resumed with 600 seconds stored goes on counting from 600, so its next saved
        // duration covers both recordings.
        m_clock->startAt(resuming ? meetingDuration() : 0);
        startTimer();
        // The first checkpoint stores the recording folder, which exists now.
        m_checkpoint->start();
        m_checkpoint->request();
        m_announcements->meetingStatus(true);
        // The old hold was dropped above; this works out a new one for the meeting now active, if
        // its model is not ready.
        updateTranscriptionHold();
        completion(true);
    });
}

void RecordingViewModel::pauseRecording() {
    if (!isRecording() || isPaused())
        return;
    m_recorder->pause();
    later([this] {
        isPaused = true;
        m_clock->pause();
    });
}

void RecordingViewModel::resumeRecording() {
    if (!isRecording() || !isPaused())
        return;
    // Cleared at once, before the clock goes on, because updateRecordingTime() ignores ticks while
    // the session is paused.
    isPaused = false;
    // The mute choice is handed over again, so a microphone muted before or during the pause stays
    // muted after it.
    m_recorder->resume(isMicMuted());
    later([this] {
        m_clock->resume();
        startTimer();
    });
}

void RecordingViewModel::toggleMicrophone() {
    isMicMuted = !isMicMuted();
    m_recorder->setMuted(isMicMuted());
}

void RecordingViewModel::stopRecording(std::function<void()> completion) {
    // Before the final save is queued, so no checkpoint can land after it.
    m_checkpoint->stop();
    // Clears the session's own flag before the manager stops. The watcher in the constructor would
    // otherwise take this stop for a lost device and start a second ending.
    if (isRecording())
        markStopped();
    m_recorder->stop([this, done = orNothing(std::move(completion))] {
        stopTimer();
        done();
    });
}

void RecordingViewModel::markStopped() {
    // Read from the clock while it still has the running time: stopTimer() later stops the clock
    // with this very value.
    meetingDuration = m_clock->elapsedSeconds();
    isRecording = false;
    isPaused = false;
    m_announcements->meetingStatus(false);
}

void RecordingViewModel::finishMeeting(bool generateNotes, Completion<bool> completion) {
    const auto done = orNothing(std::move(completion));
    if (generateNotes) {
        // Tested before anything stops, so a meeting that can't get its notes goes on recording
        // and the user can finish it without them or set up a provider.
        if (const auto message = aiSetupMessage()) {
            userFeedbackMessage = *message;
            return done(false);
        }
    }
    // False means that this call must not run the stop sequence. `done` has been handed over
    // already, so it is not called here.
    if (!m_end->begin(generateNotes, done))
        return;
    stopTimer();
    isWaitingForTranscription = true;
    // The open chunk is closed before MeetingEnd hears of the stop, so that its wait for late
    // results doesn't begin with the last words still in an open chunk.
    stopRecording([this] {
        m_recorder->closeChunk();
        m_end->recordingStopped();
    });
}

// A running recording that no finish has taken yet is finished without notes, which spares the
// quit the wait for a provider. The extra save's answer is dropped: it neither closes the meeting
// nor changes the session's flags, which is left to meetingFinished().
void RecordingViewModel::finishBeforeQuit(Completion<bool> done, std::chrono::milliseconds limit) {
    if (isRecording() && !m_end->isFinishing())
        finishMeeting(false);
    // A desktop may end the program soon after asking it to quit: the meeting is saved at once as it stands.
    if (m_end->quit(orNothing(std::move(done)), limit))
        m_note->save(m_end->wasResuming(), [](bool) {});
}

bool RecordingViewModel::owesLateResults() const {
    return m_end->owesLateResults();
}

bool RecordingViewModel::isFinishing() const {
    return m_end->isFinishing();
}

bool RecordingViewModel::isFinishingWithNotes() const {
    return m_end->writesNotes();
}

void RecordingViewModel::meetingFinished(bool saved) {
    // Taken and cleared in one step, so that the flag counts for one finish and a later save isn't
    // told as the end of a lost recording.
    const bool afterLoss = std::exchange(m_finishAfterLoss, false);
    // One message tells why the recording stopped and what the save kept.
    if (afterLoss && activeMeetingNoteId()) {
        tellSaveAfterStop(saved);
        // Prepared now, while the cause is at hand: the text to show once a later save succeeds.
        // finishSave() puts it in place of the failure notice.
        if (!saved)
            m_stopNoticeOnceSaved = DeviceLossNotice::afterSave(m_lossCause, {true, std::nullopt, QString()});
    }
    // A meeting a loss left unsaved, saved again (by a quit), is told in the same notice.
    finishSave(saved, {}, afterLoss || toldInStopNotice(saved));
}

bool RecordingViewModel::toldInStopNotice(bool saved) {
    // A meeting its stop left unsaved is told by the stop's notice, which follows each answer of the store.
    const bool told = !saved && m_stopNoticeOnceSaved && recordingStoppedMessage();
    if (told)
        tellSaveAfterStop(false);
    return told;
}

// Needs an active meeting, whose id it reads without a test, so it has to run before finishSave()
// closes the meeting.
void RecordingViewModel::tellSaveAfterStop(bool saved) {
    recordingStoppedMessage = DeviceLossNotice::afterSave(
        m_lossCause, {saved, m_writer->storedSeconds(*activeMeetingNoteId()), m_writer->saveFailureText()});
}

// The counterpart of finishMeeting() for a recording that is over already: there is no recorder to
// stop, and no notes are asked for. The checkpoint stops first here too, so that none is written
// after the final save.
void RecordingViewModel::endMeetingAfterLoss() {
    m_checkpoint->stop();
    m_end->begin(false);
    m_finishAfterLoss = true;
    // Emptied so that a cause from an earlier loss can't be told for this one before the posted
    // step reads the new one.
    m_lossCause.reset();
    // Counted to the loss; the recording manager keeps the error for the window.
    markStopped();
    stopTimer();
    isWaitingForTranscription = true;
    later([this] {
        // The manager sets its error just after it stops recording.
        m_lossCause = m_recorder->stopCause();
        recordingStoppedMessage = DeviceLossNotice::text(m_lossCause);
        m_end->recordingStopped();
    });
}

void RecordingViewModel::startTimer() {
    later([this] { m_clock->startTicking(); });
}

// The duration is read when the posted step runs, not when this is called. finishMeeting() can
// therefore call it before stopRecording(), whose markStopped() sets the duration within the same
// turn.
void RecordingViewModel::stopTimer() {
    later([this] { m_clock->stop(meetingDuration()); });
}

void RecordingViewModel::updateRecordingTime() {
    // A tick can still arrive around a pause or a stop; it must neither move the shown time nor
    // ask for a checkpoint then.
    if (!isRecording() || isPaused())
        return;
    m_clock->showRunningTime();
    // A meeting without speech or typing still keeps its duration.
    m_checkpoint->request();
}

void RecordingViewModel::rememberEarlierResults() {
    m_transcript->markEarlier(m_recorder->results(), m_recorder->recordings());
}

void RecordingViewModel::applyTranscriptions(const QList<TranscriptionResult>& results) {
    m_transcript->update(results);
    m_announcements->transcriptUpdated();
    m_checkpoint->request();
}

// Unlike applyTranscriptions() it asks for no checkpoint: it serves a finish, where checkpoints
// have stopped and the final save stores the text.
void RecordingViewModel::rebuildTranscriptFromManager() {
    m_transcript->rebuild(m_recorder->results());
    m_announcements->transcriptUpdated();
}

const QList<TranscriptionResult>& RecordingViewModel::keptTranscriptionMessages() const {
    return m_transcript->kept();
}

RecordingViewModel::TranscriptData RecordingViewModel::transcriptData() const {
    return {m_transcript->forAI(), structuredFinalTranscript(), aiSummary(), userNotes()};
}

// Shown as a generation, with the busy flag and the final clearing of the progress text. The
// completion is passed on as it is and must be callable, since the generator calls it without a
// test.
void RecordingViewModel::generateMeetingNotes(std::function<void()> completion) {
    m_generator->generate(meetingPromptOverride(),
                          m_contents->promptFields(m_transcript->forAI(), recordingStartTime()),
                          m_contents->notesReport(), std::move(completion));
}

bool RecordingViewModel::isAIConfigured() const {
    return m_generator->isAIConfigured();
}

std::optional<QString> RecordingViewModel::aiSetupMessage() const {
    return m_generator->aiSetupMessage();
}

// Goes past generate(), so the busy flag stays as it is. An empty completion is accepted here.
void RecordingViewModel::generateAISummary(std::function<void()> completion) {
    m_generator->generateAISummary(meetingPromptOverride(),
                                   m_contents->promptFields(m_transcript->forAI(), recordingStartTime()),
                                   m_contents->notesReport(), orNothing(std::move(completion)));
}

void RecordingViewModel::generateTitle(const QString& summary, const SummaryProviderConfiguration& configuration,
                                       Completion<std::optional<QString>> completion) {
    m_generator->generateTitle(summary, configuration, orNothing(std::move(completion)));
}

QString RecordingViewModel::formatTranscriptForAI(const QList<TranscriptionResult>& results) {
    return LiveTranscript::formatTranscriptForAI(results);
}

QString RecordingViewModel::encodeStructuredTranscript(const QList<TranscriptionResult>& results) {
    // Sorted by time first, so the encoded order does not depend on the order in which the results
    // are passed in.
    return StructuredTranscriptEncoder::encode(LiveTranscript::sortedByTime(results));
}

void RecordingViewModel::writeCheckpoint(std::function<void(bool)> written) {
    const auto id = activeMeetingNoteId();
    // Still answers, with false, so that a checkpoint waiting for its write isn't left hanging
    // when there is no meeting.
    if (!id)
        return written(false);
    // Only what the session holds while it records. The typed title and notes
    // are the session's own copies: while the note is the active meeting the
    // meeting screen puts every edit here and leaves the row to the session,
    // so these are never older than what was typed.
    m_writer->checkpoint(*id, m_recorder->folder(), m_clock->elapsedSeconds(), std::move(written));
}

void RecordingViewModel::saveMeeting(bool isResuming, Completion<bool> completion) {
    // Run as the completion of the stop when a recording is on, so the final duration is set and
    // the checkpoints are stopped before the note is written.
    auto save = [this, isResuming, completion] { m_note->save(isResuming, completion); };
    if (isRecording())
        stopRecording(save);
    else
        save();
}

// The common end of each save that settles the session. On failure the meeting stays open and
// isResumingMeeting() keeps its value, so saveIfIdle() can try again in the same way; only a
// success closes it.
void RecordingViewModel::finishSave(bool ok, Completion<bool> completion, bool failureTold) {
    m_saveFailed = !ok;
    if (ok) {
        isResumingMeeting = false;
        m_note->closeMeeting();
        // Used up by the first save that succeeds, and shown only if the stop notice is still
        // there: one that has been cleared is not brought back.
        if (auto once = std::exchange(m_stopNoticeOnceSaved, std::nullopt); once && recordingStoppedMessage())
            recordingStoppedMessage = *once;
    } else if (!failureTold) {
        userFeedbackMessage = m_writer->saveFailureText();
    }
    isPaused = false;
    orNothing(std::move(completion))(ok);
}

// False means "not saved by this call", which covers both a failed save and a session with nothing
// to save now.
void RecordingViewModel::saveIfIdle(Completion<bool> completion) {
    // A finish under way saves the meeting itself.
    if (!activeMeetingNoteId() || isRecording() || m_end->isFinishing())
        return orNothing(std::move(completion))(false);
    saveMeeting(isResumingMeeting(),
                [this, completion](bool ok) { finishSave(ok, completion, toldInStopNotice(ok)); });
}

// May pass through here several times: after a finish under way, after saving a meeting left
// unsaved, and after reading the note's texts. Each pass runs all the tests again, because the
// session may have changed during the wait.
void RecordingViewModel::resumeMeeting(const Note& note, Completion<std::optional<QUuid>> completion) {
    const auto done = orNothing(completion);
    if (refusedWhileQuitting())
        return done(std::nullopt);
    const auto again = [this, note, completion] {
        // Read again as the finish saved it: it may be the meeting finished.
        Note listed = note;
        listed.textsLoaded = false;
        resumeMeeting(listed, completion);
    };
    if (m_end->afterFinish(again, [done] { done(std::nullopt); }))
        return;
    switch (MeetingStartRules::resume(startState(*this), note.id)) {
    case MeetingStartRules::Resume::allowed:
        if (refusedToStart())
            return done(std::nullopt);
        break;
    case MeetingStartRules::Resume::alreadyActive:
        // A meeting that is recording or starting goes on undisturbed, and its id is answered as
        // if it had just been resumed.
        if (!holdsStoppedMeeting())
            return done(note.id);
        // Its save failed: it is saved first, then resumed as it is stored.
        if (refusedToStart())
            return done(std::nullopt);
        // A successful save closes the meeting, which lets the second pass resume it like any
        // other note. After a failed one the session keeps its texts, and recording over them is
        // refused.
        return saveIfIdle([this, again, done](bool saved) {
            if (saved)
                return again();
            m_startRefused = true;
            done(std::nullopt);
        });
    case MeetingStartRules::Resume::refused:
        userFeedbackMessage = MeetingStartRules::anotherMeetingText();
        return done(std::nullopt);
    }
    // A listed note has no texts: resumed without them, the meeting's next
    // save would replace its transcript and notes with empty ones.
    if (!note.textsLoaded) {
        return m_noteReader->read(note.id, m_context.get(), [this, done, completion](SavedNoteReader::Read read) {
            if (read.note)
                return resumeMeeting(*read.note, completion);
            userFeedbackMessage = read.failure;
            done(std::nullopt);
        });
    }
    // Holds the session while it is prepared. The active id follows only after prepareResume(), so
    // writeCheckpoint() finds no meeting to write while the contents are being restored.
    isStartingMeeting = true;
    prepareResume(note);
    activeMeetingNoteId = note.id;
    startRecording([this, id = note.id, done](bool ok) {
        if (!ok) {
            // Only a reset, not discardEmptySession(): the note existed before this attempt, so
            // its row must stay whatever it holds.
            resetSession();
            return done(std::nullopt);
        }
        isStartingMeeting = false;
        done(id);
    });
}

// Loads the stored note into the session before the recorder starts. startRecording() depends on
// it for the resuming flag and for the duration the clock goes on from.
void RecordingViewModel::prepareResume(const Note& note) {
    // The note is read as it is now; the resumed recording goes on from there.
    m_end->stopFollowing(note.id);
    isMicMuted = false;
    isResumingMeeting = true;
    resumedNoteId = note.id;
    m_contents->restore(note);
    m_transcript->restore(note.structuredTranscript, note.rawTranscript, note.recordingPath);
    // After the restore, so that the marks are set on the restored transcript: what the manager
    // still holds belongs to earlier recordings.
    rememberEarlierResults();
    // The note has its row already, so the session must not count as one whose note is still to be
    // made.
    hasCreatedNoteForCurrentSession = true;
    // Announced last, when whoever listens finds the restored note in the session.
    m_announcements->preparingToResume(note.id);
}
