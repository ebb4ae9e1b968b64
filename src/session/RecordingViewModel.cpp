#include "RecordingViewModel.h"

#include "DeviceLossNotice.h"
#include "LateResultsWait.h"
#include "LiveTranscript.h"
#include "MeetingCheckpoint.h"
#include "MeetingClock.h"
#include "MeetingNoteWriter.h"
#include "MeetingNotesGenerator.h"
#include "SavedNoteReader.h"
#include "SessionTranscript.h"

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "audio/RecordingService.h"
#include "platform/CommandNames.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/Note.h"
#include "transcription/RecordingManager.h"

namespace {

QString pathOf(const QUrl& url) {
    return url.toLocalFile();
}

} // namespace

RecordingViewModel::Services RecordingViewModel::Services::shared() {
    return Services{&RecordingManager::shared(),          &DatabaseNotifier::shared(),
                    &DatabaseManager::shared(),           &OpenAIManager::shared(),
                    &MeetingSummaryService::shared(),     &OnDeviceLanguageModel::systemDefault(),
                    &NotificationCenter::defaultCenter(), &UserDefaults::standard(),
                    &OpenAIManager::hasValidAPIKey};
}

RecordingViewModel& RecordingViewModel::shared() {
    return SharedInstance<RecordingViewModel>::get("RecordingViewModel");
}

RecordingViewModel::RecordingViewModel(Services services)
    : m_services(std::move(services)), m_context(std::make_unique<QObject>()),
      m_clock(std::make_unique<MeetingClock>(m_services.now, [this] { updateRecordingTime(); })),
      m_transcript(std::make_unique<SessionTranscript>()),
      m_lateResults(std::make_unique<LateResultsWait>(LateResultsWait::Source::of(*m_services.recordingManager),
                                                      m_services.lateResultsLimit)),
      m_generator(std::make_unique<MeetingNotesGenerator>(MeetingNotesGenerator::Services{
          m_services.openAIManager, m_services.summaryService, m_services.onDeviceModel, m_services.defaults,
          m_services.hasValidAPIKey})),
      m_writer(std::make_unique<MeetingNoteWriter>(
          MeetingNoteWriter::Services{m_services.notifier, m_services.databaseManager}, [this] {
              return MeetingNoteWriter::Contents{
                  meetingTitle(), finalTranscript(),   structuredFinalTranscript(),
                  aiSummary(),    userNotes(),         meetingDuration(),
                  currentRecordingURL ? std::optional(pathOf(*currentRecordingURL)) : std::nullopt};
          })),
      m_noteReader(std::make_unique<SavedNoteReader>(m_services.databaseManager)),
      m_checkpoint(std::make_unique<MeetingCheckpoint>(
          [this](std::function<void()> written) { writeCheckpoint(std::move(written)); },
          m_services.checkpointDelay)) {
    recordingStartTime = m_clock->startTime();
    auto& manager = *m_services.recordingManager;
    cancellables.push_back(manager.isRecording.subscribe([this](bool recording) {
        // This session clears its own flag before it stops the manager: a stop it
        // did not ask for, while it holds a meeting, is a recording whose last
        // sound device went away.
        const bool lost = !recording && isRecording() && activeMeetingNoteId().has_value();
        isRecording = recording;
        if (recording)
            isStartingMeeting = false;
        if (lost)
            endMeetingAfterLoss();
    }));
    cancellables.push_back(manager.transcriptions.subscribe(
        [this](const QList<TranscriptionResult>& results) { applyTranscriptions(results); }));
    // The manager calls it on the main thread, before the stop's completion.
    // Typed notes reach the session as they are edited; the checkpoint keeps them.
    cancellables.push_back(userNotes.subscribe([this](const QString&) { m_checkpoint->request(); }));
    manager.recordingFinished =
        guarded(std::function<void(std::optional<QUrl>)>([this](std::optional<QUrl> folder) {
            if (folder)
                currentRecordingURL = folder;
        }));
}

RecordingViewModel::~RecordingViewModel() {
    m_services.recordingManager->recordingFinished = nullptr;
}

void RecordingViewModel::later(std::function<void()> work) {
    MainThread::post(m_context.get(), std::move(work));
}

void RecordingViewModel::postMeetingStatus(bool active) {
    m_services.notificationCenter->post(CommandNames::MeetingStatusChanged,
                                        {{QStringLiteral("isActive"), active}});
}

void RecordingViewModel::resetSession() {
    m_checkpoint->stop();
    userNotes = QString();
    aiSummary = QString();
    finalTranscript = QString();
    meetingTitle = QStringLiteral("Untitled Meeting");
    recordingTimeString = QStringLiteral("00:00");
    structuredFinalTranscript = QStringLiteral("[]");
    hasCreatedNoteForCurrentSession = false;
    isResumingMeeting = false;
    isStartingMeeting = false;
    isPaused = false;
    isMicMuted = false;
    meetingDuration = 0.0;
    m_clock->startAt(0);
    recordingStartTime = m_clock->startTime();
    currentSessionNoteId = std::nullopt;
    resumedNoteId = std::nullopt;
    activeMeetingNoteId = std::nullopt;
    meetingPromptOverride = std::nullopt;
    currentRecordingURL.reset();
    m_transcript->clear();
    transcriptionMessages = QList<TranscriptionResult>();
}

QUuid RecordingViewModel::ensureSessionNote() {
    if (currentSessionNoteId())
        return *currentSessionNoteId();
    const QUuid id = QUuid::createUuid();
    // A refused insert is published by the store; the later save writes the note
    // again.
    if (!m_writer->insertStarting(id))
        if (const auto warning = m_writer->refusalWarning())
            userFeedbackMessage = *warning;
    hasCreatedNoteForCurrentSession = true;
    currentSessionNoteId = id;
    return id;
}

std::optional<QUuid> RecordingViewModel::startNewMeeting() {
    // A meeting that is finishing or whose save failed is still active: starting
    // another would reset the session and lose its unsaved notes.
    if (isRecording() || isStartingMeeting() || activeMeetingNoteId())
        return activeMeetingNoteId() ? activeMeetingNoteId() : currentSessionNoteId();
    resetSession();
    isStartingMeeting = true;
    const QUuid id = ensureSessionNote();
    activeMeetingNoteId = id;
    return id;
}

void RecordingViewModel::beginRecording(Completion<bool> completion) {
    const auto done = [completion](bool ok) {
        if (completion)
            completion(ok);
    };
    if (!currentSessionNoteId()) {
        isStartingMeeting = false;
        return done(false);
    }
    startRecording([this, done](bool ok) {
        if (ok)
            isStartingMeeting = false;
        else
            discardEmptySession();
        done(ok);
    });
}

void RecordingViewModel::discardEmptySession() {
    const auto hasText = [](const QString& text) { return !text.trimmed().isEmpty(); };
    if (!hasCreatedNoteForCurrentSession() || !transcriptionMessages().isEmpty() ||
        hasText(finalTranscript()) || hasText(aiSummary()) || hasText(userNotes())) {
        resetSession();
        return;
    }
    const auto folder = currentRecordingURL;
    const auto id = currentSessionNoteId();
    resetSession();
    if (!folder && id)
        m_services.notifier->deleteNote(*id);
}

void RecordingViewModel::startRecording(Completion<bool> completion) {
    auto& manager = *m_services.recordingManager;
    if (const auto notice = manager.ensureUsableTranscriptionMethod())
        userFeedbackMessage = *notice;
    const bool resuming = isResumingMeeting();
    if (resuming)
        rememberEarlierResults();
    m_clock->startAt(0);
    recordingStartTime = m_clock->startTime();
    manager.startRecording(
        resuming,
        guarded(std::function<void(Result<void>)>([this, resuming, completion](Result<void> started) {
            auto& manager = *m_services.recordingManager;
            if (!started) {
                userFeedbackMessage = started.error().description;
                return completion(false);
            }
            if (auto* service = manager.recordingService())
                service->setMicrophoneMuted(isMicMuted());
            // The resumed note's saved transcript becomes the live one.
            if (resuming)
                later([this] { applyTranscriptions(m_services.recordingManager->transcriptions()); });
            m_clock->startAt(resuming ? meetingDuration() : 0);
            recordingStartTime = m_clock->startTime();
            startTimer();
            // The first checkpoint stores the recording folder, which exists now.
            m_checkpoint->start();
            m_checkpoint->request();
            postMeetingStatus(true);
            completion(true);
        })));
}

void RecordingViewModel::pauseRecording() {
    if (!isRecording() || isPaused())
        return;
    auto& manager = *m_services.recordingManager;
    manager.pauseRecording();
    if (auto* service = manager.recordingService())
        service->finalizeChunk(true);
    later([this] {
        isPaused = true;
        m_clock->pause();
    });
}

void RecordingViewModel::resumeRecording() {
    if (!isRecording() || !isPaused())
        return;
    isPaused = false;
    auto& manager = *m_services.recordingManager;
    manager.resumeRecording();
    if (auto* service = manager.recordingService())
        service->setMicrophoneMuted(isMicMuted());
    later([this] {
        if (m_clock->isPaused()) {
            m_clock->resume();
            recordingStartTime = m_clock->startTime();
        }
        startTimer();
    });
}

void RecordingViewModel::toggleMicrophone() {
    isMicMuted = !isMicMuted();
    if (auto* service = m_services.recordingManager->recordingService())
        service->setMicrophoneMuted(isMicMuted());
}

void RecordingViewModel::stopRecording(std::function<void()> completion) {
    // Before the final save is queued, so no checkpoint can land after it.
    m_checkpoint->stop();
    if (isRecording()) {
        meetingDuration = m_clock->elapsedSeconds();
        isRecording = false;
        isPaused = false;
        postMeetingStatus(false);
    }
    m_services.recordingManager->stopRecording(guarded(std::function<void()>([this, completion] {
        stopTimer();
        if (completion)
            completion();
    })));
}

void RecordingViewModel::finishMeeting(bool generateNotes, Completion<bool> completion) {
    const auto done = [completion](bool ok) {
        if (completion)
            completion(ok);
    };
    if (generateNotes) {
        if (const auto message = m_generator->aiSetupMessage()) {
            userFeedbackMessage = *message;
            return done(false);
        }
    }
    const bool wasResuming = isResumingMeeting();
    stopTimer();
    isWaitingForTranscription = true;
    stopRecording([this, generateNotes, wasResuming, done] {
        if (auto* service = m_services.recordingManager->recordingService())
            service->finalizeChunk(true);
        completeMeeting(generateNotes, wasResuming, done);
    });
}

void RecordingViewModel::completeMeeting(bool generateNotes, bool wasResuming, Completion<bool> completion) {
    m_lateResults->start([this, generateNotes, wasResuming, completion](bool arrived) {
        if (arrived) {
            const auto [plain, structured] = m_transcript->rebuilt(m_services.recordingManager->transcriptions());
            finalTranscript = plain;
            structuredFinalTranscript = structured;
            postTranscriptUpdated();
        }
        isWaitingForTranscription = false;
        const auto save = [this, wasResuming, completion] {
            saveMeeting(wasResuming, [this, completion](bool ok) { finishSave(ok, completion); });
        };
        if (generateNotes)
            generateMeetingNotes(save);
        else
            save();
    });
}

void RecordingViewModel::endMeetingAfterLoss() {
    m_checkpoint->stop();
    // Counted to the loss; the recording manager keeps the error for the window.
    meetingDuration = m_clock->elapsedSeconds();
    isPaused = false;
    postMeetingStatus(false);
    stopTimer();
    isWaitingForTranscription = true;
    const bool wasResuming = isResumingMeeting();
    later([this, wasResuming] {
        // The manager sets its error just after it stops recording.
        recordingStoppedMessage = DeviceLossNotice::text(m_services.recordingManager->error());
        completeMeeting(false, wasResuming, {});
    });
}

QString RecordingViewModel::clockText(double seconds) {
    return MeetingClock::text(seconds);
}

void RecordingViewModel::startTimer() {
    later([this] { m_clock->startTicking(); });
}

void RecordingViewModel::stopTimer() {
    later([this] {
        m_clock->stopTicking();
        recordingTimeString = clockText(meetingDuration());
        m_clock->forgetPause();
    });
}

void RecordingViewModel::updateRecordingTime() {
    if (!isRecording() || isPaused())
        return;
    recordingTimeString = clockText(m_clock->secondsSinceStart());
    // A meeting without speech or typing still keeps its duration.
    m_checkpoint->request();
}

void RecordingViewModel::rememberEarlierResults() {
    const auto& manager = *m_services.recordingManager;
    // A resumed recording goes on numbering the manager's chunks from here.
    m_transcript->markEarlier(manager.transcriptions(), manager.currentChunkIndex());
}

void RecordingViewModel::postTranscriptUpdated() {
    later([this] { m_services.notificationCenter->post(CommandNames::TranscriptUpdated); });
}

void RecordingViewModel::applyTranscriptions(const QList<TranscriptionResult>& results) {
    auto texts = m_transcript->update(results);
    transcriptionMessages = std::move(texts.displayed);
    finalTranscript = std::move(texts.plain);
    structuredFinalTranscript = std::move(texts.structured);
    postTranscriptUpdated();
    m_checkpoint->request();
}

const QList<TranscriptionResult>& RecordingViewModel::keptTranscriptionMessages() const {
    return m_transcript->kept();
}

RecordingViewModel::TranscriptData RecordingViewModel::transcriptData() const {
    return {LiveTranscript::formatTranscriptForAI(transcriptionMessages()), structuredFinalTranscript(),
            aiSummary(), userNotes()};
}

void RecordingViewModel::generateMeetingNotes(std::function<void()> completion) {
    isGeneratingAISummary = true;
    generationProgress = QStringLiteral("Initializing AI...");
    m_generator->generate(
        meetingPromptOverride(),
        {LiveTranscript::formatTranscriptForAI(transcriptionMessages()), userNotes(), meetingTitle(),
         meetingDuration(), recordingStartTime()},
        {[this](const QString& progress) { generationProgress = progress; },
         [this](const QString& notes) { aiSummary = notes; },
         [this] { return MeetingNotesGenerator::isUntitled(meetingTitle()); },
         [this](const QString& title) { meetingTitle = title; }},
        [this, completion] {
            isGeneratingAISummary = false;
            generationProgress = QString();
            completion();
        });
}

void RecordingViewModel::writeCheckpoint(std::function<void()> written) {
    const auto id = activeMeetingNoteId();
    if (!id)
        return written();
    // Only what the session holds while it records. The typed title and notes
    // are the session's own copies: while the note is the active meeting the
    // meeting screen puts every edit here and leaves the row to the session,
    // so these are never older than what was typed.
    const auto* service = m_services.recordingManager->recordingService();
    m_writer->checkpoint(*id, service ? pathOf(service->recordingFolderURL()) : QString(),
                         m_clock->elapsedSeconds(), std::move(written));
}

void RecordingViewModel::saveMeeting(bool isResuming, Completion<bool> completion) {
    auto save = [this, isResuming, completion] {
        const auto target = isResuming && resumedNoteId() ? resumedNoteId() : currentSessionNoteId();
        if (target) {
            return m_writer->save(*target, [this, id = *target, completion](MeetingNoteWriter::Saved saved) {
                if (saved == MeetingNoteWriter::Saved::writtenAgain) {
                    hasCreatedNoteForCurrentSession = true;
                    postNoteCreated(id);
                }
                completion(saved != MeetingNoteWriter::Saved::failed);
            });
        }
        const auto id = m_writer->create();
        if (!id)
            return completion(false);
        hasCreatedNoteForCurrentSession = true;
        currentSessionNoteId = id;
        postNoteCreated(*id);
        completion(!finalTranscript().isEmpty() || !aiSummary().isEmpty() || !userNotes().isEmpty());
    };
    if (isRecording())
        stopRecording(save);
    else
        save();
}

void RecordingViewModel::postNoteCreated(const QUuid& id) {
    m_services.notificationCenter->post(CommandNames::NoteCreated, {{QStringLiteral("noteId"), id}});
}

void RecordingViewModel::finishSave(bool ok, Completion<bool> completion) {
    if (ok) {
        isResumingMeeting = false;
        resumedNoteId = std::nullopt;
        activeMeetingNoteId = std::nullopt;
    } else {
        userFeedbackMessage = m_writer->saveFailureText();
    }
    isPaused = false;
    if (completion)
        completion(ok);
}

void RecordingViewModel::saveIfIdle(Completion<bool> completion) {
    if (!activeMeetingNoteId() || isRecording()) {
        if (completion)
            completion(false);
        return;
    }
    saveMeeting(isResumingMeeting(), [this, completion](bool ok) { finishSave(ok, completion); });
}

void RecordingViewModel::resumeMeeting(const Note& note, Completion<std::optional<QUuid>> completion) {
    const auto done = [completion](std::optional<QUuid> id) {
        if (completion)
            completion(id);
    };
    if (isRecording() || isStartingMeeting() || activeMeetingNoteId()) {
        if (activeMeetingNoteId() == note.id)
            return done(note.id);
        userFeedbackMessage = QStringLiteral("Another meeting is already active. Open it before "
                                             "resuming a different meeting.");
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
    isStartingMeeting = true;
    prepareResume(note);
    activeMeetingNoteId = note.id;
    startRecording([this, id = note.id, done](bool ok) {
        if (!ok) {
            resetSession();
            return done(std::nullopt);
        }
        isStartingMeeting = false;
        done(id);
    });
}

void RecordingViewModel::prepareResume(const Note& note) {
    isNavigatingAway = false;
    isMicMuted = false;
    isResumingMeeting = true;
    resumedNoteId = note.id;
    meetingTitle = note.title;
    userNotes = note.userNotes;
    aiSummary = note.formattedNotes;
    finalTranscript = note.rawTranscript;
    structuredFinalTranscript = note.structuredTranscript;
    meetingDuration = note.totalMeetingTime;
    transcriptionMessages = m_transcript->restore(note.structuredTranscript, note.rawTranscript);
    rememberEarlierResults();
    // The folder reported by an earlier meeting's recording is not this note's.
    currentRecordingURL.reset();
    hasCreatedNoteForCurrentSession = true;
    m_services.notificationCenter->post(CommandNames::PreparingToResumeMeeting,
                                        {{QStringLiteral("noteId"), note.id}});
}
