#include "RecordingViewModel.h"

#include "MeetingCheckpoint.h"

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "audio/RecordingService.h"
#include "platform/CommandNames.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/UserDefaults.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/Note.h"
#include "transcription/RecordingManager.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

QDateTime now() {
    return QDateTime::currentDateTimeUtc();
}

double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return double(from.msecsTo(to)) / 1000.0;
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
    // Lives for the whole process, past the end of main().
    static auto* instance = new RecordingViewModel();
    return *instance;
}

RecordingViewModel::RecordingViewModel(Services services)
    : m_services(std::move(services)), m_context(std::make_unique<QObject>()),
      m_checkpoint(std::make_unique<MeetingCheckpoint>(
          [this](std::function<void()> written) { writeCheckpoint(std::move(written)); })) {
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
    recordingStartTime = now();
    pauseStartTime.reset();
    currentSessionNoteId = std::nullopt;
    resumedNoteId = std::nullopt;
    activeMeetingNoteId = std::nullopt;
    meetingPromptOverride = std::nullopt;
    currentRecordingURL.reset();
    m_keptResults.clear();
    transcriptionMessages = QList<TranscriptionResult>();
    m_restoredResults.clear();
    m_restoredText.clear();
    m_earlierResultIds.clear();
    m_firstResumedChunk.reset();
}

QUuid RecordingViewModel::ensureSessionNote() {
    if (currentSessionNoteId())
        return *currentSessionNoteId();
    const QUuid id = QUuid::createUuid();
    // A refused insert is published by the store; the later save writes the note
    // again.
    if (!m_services.notifier->saveNoteAndWait(noteFromSession(id, newNoteTitle(), QString()), false))
        warnIfStoreRefusesMeeting();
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
    pauseStartTime.reset();
    recordingStartTime = now();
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
            recordingStartTime = resuming ? now().addMSecs(-qint64(meetingDuration() * 1000.0)) : now();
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
        timer.reset();
        pauseStartTime = now();
    });
}

void RecordingViewModel::resumeRecording() {
    if (!isRecording() || !isPaused())
        return;
    isPaused = false;
    const auto pauseStart = pauseStartTime;
    auto& manager = *m_services.recordingManager;
    manager.resumeRecording();
    if (auto* service = manager.recordingService())
        service->setMicrophoneMuted(isMicMuted());
    later([this, pauseStart] {
        if (pauseStart) {
            recordingStartTime = recordingStartTime().addMSecs(pauseStart->msecsTo(now()));
            pauseStartTime.reset();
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
        meetingDuration = elapsedSeconds();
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
        if (const auto message = aiSetupMessage()) {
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
    waitForFinalTranscription([this, generateNotes, wasResuming, completion](bool) {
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
    meetingDuration = elapsedSeconds();
    isPaused = false;
    postMeetingStatus(false);
    stopTimer();
    isWaitingForTranscription = true;
    const bool wasResuming = isResumingMeeting();
    later([this, wasResuming] {
        // The manager sets its error just after it stops recording.
        const auto cause = m_services.recordingManager->error();
        recordingStoppedMessage =
            QStringLiteral("Recording stopped: %1. The meeting keeps what was recorded until then.")
                .arg(cause ? cause->description : QStringLiteral("the sound device went away"));
        completeMeeting(false, wasResuming, {});
    });
}

QString RecordingViewModel::clockText(double seconds) {
    const qint64 whole = seconds > 0 ? qint64(seconds) : 0;
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}

void RecordingViewModel::startTimer() {
    later([this] {
        // Replacing the timer stops the one running, so there is never a second
        // clock.
        timer = std::make_unique<QTimer>();
        timer->setInterval(1000);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this] { updateRecordingTime(); });
        timer->start();
    });
}

void RecordingViewModel::stopTimer() {
    later([this] {
        timer.reset();
        recordingTimeString = clockText(meetingDuration());
        pauseStartTime.reset();
    });
}

double RecordingViewModel::elapsedSeconds() const {
    return std::max(0.0, secondsBetween(recordingStartTime(), pauseStartTime.value_or(now())));
}

void RecordingViewModel::updateRecordingTime() {
    if (!isRecording() || isPaused())
        return;
    recordingTimeString = clockText(secondsBetween(recordingStartTime(), now()));
    // A meeting without speech or typing still keeps its duration.
    m_checkpoint->request();
}
