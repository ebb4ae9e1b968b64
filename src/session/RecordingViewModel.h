#pragma once

#include "LiveTranscriptText.h"
#include "TranscriptData.h"

#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "transcription/TranscriptionResult.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DatabaseManager;
class DatabaseNotifier;
class MeetingCheckpoint;
class MeetingSummaryService;
class NotificationCenter;
class OnDeviceLanguageModel;
class OpenAIManager;
class QTimer;
class RecordingManager;
class UserDefaults;
enum class APIProvider;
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
// The implementation is split by concern: lifecycle and clock
// (RecordingViewModel.cpp), live transcript (RecordingViewModelTranscript.cpp),
// notes and title generation (RecordingViewModelNotes.cpp), saving and resuming
// (RecordingViewModelSaving.cpp).
class RecordingViewModel : public ObservableObject {
public:
    using TranscriptData = ::TranscriptData;
    template <class T> using Completion = std::function<void(T)>;

    struct Services {
        RecordingManager* recordingManager;
        DatabaseNotifier* notifier;
        DatabaseManager* databaseManager;
        OpenAIManager* openAIManager;
        MeetingSummaryService* summaryService;
        OnDeviceLanguageModel* onDeviceModel;
        NotificationCenter* notificationCenter;
        // Where the user's prompt template is stored.
        UserDefaults* defaults;
        // Whether a provider's key looks usable (OpenAIManager::hasValidAPIKey).
        std::function<bool(APIProvider)> hasValidAPIKey;

        static Services shared();
    };

    static RecordingViewModel& shared();
    explicit RecordingViewModel(Services services = Services::shared());
    ~RecordingViewModel();
    RecordingViewModel(const RecordingViewModel&) = delete;
    RecordingViewModel& operator=(const RecordingViewModel&) = delete;

    Published<bool> isRecording{*this, false};
    Published<bool> isProcessing{*this, false};
    Published<QString> recordingTimeString{*this, QStringLiteral("00:00")};
    Published<QDateTime> recordingStartTime{*this, QDateTime::currentDateTimeUtc()};
    Published<QString> structuredFinalTranscript{*this, QStringLiteral("[]")};
    Published<bool> isNavigatingAway{*this, false};
    Published<bool> hasCreatedNoteForCurrentSession{*this, false};
    Published<double> meetingDuration{*this, 0.0};
    Published<QString> meetingTitle{*this, QStringLiteral("Untitled Meeting")};
    Published<QString> userNotes{*this};
    Published<QString> aiSummary{*this};
    Published<QString> finalTranscript{*this};
    Published<bool> isPaused{*this, false};
    Published<QList<TranscriptionResult>> transcriptionMessages{*this};
    Published<bool> isGeneratingAISummary{*this, false};
    Published<QString> generationProgress{*this, QStringLiteral("Initializing AI...")};
    Published<bool> isWaitingForTranscription{*this, false};
    Published<std::optional<QString>> userFeedbackMessage{*this};
    // Why a recording stopped on its own (its sound server or last device went
    // away): shown until the user dismisses it, unlike userFeedbackMessage.
    Published<std::optional<QString>> recordingStoppedMessage{*this};
    Published<bool> isMicMuted{*this, false};
    Published<bool> isStartingMeeting{*this, false};
    Published<bool> isResumingMeeting{*this, false};
    Published<std::optional<QUuid>> resumedNoteId{*this};
    Published<std::optional<QUuid>> currentSessionNoteId{*this};
    Published<std::optional<QUuid>> activeMeetingNoteId{*this};
    Published<std::optional<QString>> meetingPromptOverride{*this};

    std::optional<QDateTime> pauseStartTime;
    std::optional<QUrl> currentRecordingURL;

    // Lifecycle (RecordingViewModel.cpp).
    std::optional<QUuid> startNewMeeting();
    void beginRecording(Completion<bool> completion = {});
    void toggleMicrophone();
    void pauseRecording();
    void resumeRecording();
    void finishMeeting(bool generateNotes, Completion<bool> completion = {});
    void resetSession();
    QUuid ensureSessionNote();
    void discardEmptySession();
    void startRecording(Completion<bool> completion);
    void stopRecording(std::function<void()> completion = {});
    void startTimer();
    void stopTimer();
    void updateRecordingTime();
    // "%02d:%02d" of whole minutes (not wrapped at 60) and seconds.
    static QString clockText(double seconds);

    // Live transcript (RecordingViewModelTranscript.cpp).
    void applyTranscriptions(const QList<TranscriptionResult>& results);
    // Every result of the meeting that passed the silence filter, in time
    // order: the whole of what transcriptionMessages shows the newest 1000 of.
    const QList<TranscriptionResult>& keptTranscriptionMessages() const { return m_keptResults; }
    void rebuildTranscriptFromManager();
    void waitForFinalTranscription(Completion<bool> completion);

    // Notes and title (RecordingViewModelNotes.cpp).
    bool isAIConfigured();
    std::optional<QString> aiSetupMessage();
    void generateMeetingNotes(std::function<void()> completion);
    void generateAISummary(std::function<void()> completion);
    void generateTitle(const QString& summary, const SummaryProviderConfiguration& configuration,
                       Completion<std::optional<QString>> completion);
    static QString formatTranscriptForAI(const QList<TranscriptionResult>& results);
    TranscriptData transcriptData() const;

    // Saving and resuming (RecordingViewModelSaving.cpp).
    void saveMeeting(bool isResuming, Completion<bool> completion);
    void saveIfIdle(Completion<bool> completion = {});
    // Inserts a note for a session without one; nothing when the store refused it.
    std::optional<QUuid> createNote(const QUrl& recordingURL, const QString& rawTranscript,
                                    const QString& formattedNotes, const QString& userNotes);
    void resumeMeeting(const Note& note, Completion<std::optional<QUuid>> completion = {});
    void prepareResume(const Note& note);
    void decodeStructuredTranscript(const QString& text);

private:
    // Runs `work` on the main thread's next turn unless the session is gone by then.
    void later(std::function<void()> work);
    // Wraps a completion so it does nothing once the session is gone.
    template <class... Args> std::function<void(Args...)> guarded(std::function<void(Args...)> work) {
        return [context = QPointer<QObject>(m_context.get()), work = std::move(work)](Args... args) {
            if (context && work)
                work(args...);
        };
    }
    void postTranscriptUpdated();
    // After the recording stopped: waits for its last results, then (with notes
    // generated when asked) saves the meeting.
    void completeMeeting(bool generateNotes, bool wasResuming, Completion<bool> completion);
    // The recording ended because its last sound device went away: the meeting
    // is finished and saved with what was recorded.
    void endMeetingAfterLoss();
    void pollForLateResults(qsizetype notedCount, qint64 startedMs, Completion<bool> completion);
    void postMeetingStatus(bool active);
    // The results that belong to this meeting: a resumed note's stored results,
    // then those the recording manager gained since the resume.
    QList<TranscriptionResult> sessionResults(const QList<TranscriptionResult>& managerResults) const;
    void updateExistingNote(const QUuid& id, Completion<bool> completion);
    // Writes the session's note again under `id` when its row has gone.
    bool reinsertSessionNote(const QUuid& id);
    Note noteFromSession(const QUuid& id, const QString& title, const QString& recordingPath) const;
    QString newNoteRecordingPath() const;
    QString newNoteTitle() const;
    // Tells the user at once when the store refused the new meeting's row for
    // a cause they can mend (a full disk, a read-only or damaged store).
    void warnIfStoreRefusesMeeting();
    // Marks what the recording manager holds now, and every chunk it numbered
    // so far, as earlier recordings' results.
    void rememberEarlierResults();
    void finishSave(bool ok, Completion<bool> completion);
    // Seconds recorded so far, to the pause when paused.
    double elapsedSeconds() const;
    // Queues the recording meeting's checkpoint (MeetingCheckpoint::Write).
    void writeCheckpoint(std::function<void()> written);

    Services m_services;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<QTimer> timer;
    // Keeps the recording meeting's row a few seconds behind, for a crash.
    std::unique_ptr<MeetingCheckpoint> m_checkpoint;
    std::vector<Subscription> cancellables;
    // A resumed meeting's saved results, and its saved plain text when no results
    // could be read from the note.
    QList<TranscriptionResult> m_restoredResults;
    QString m_restoredText;
    QList<TranscriptionResult> m_keptResults;
    // Results the recording manager held when this meeting was resumed, and the
    // index of the resumed recording's first chunk: results below it, or held
    // then, belong to earlier recordings. Nothing for a meeting not resumed.
    QSet<QString> m_earlierResultIds;
    std::optional<qint64> m_firstResumedChunk;
    LiveTranscriptText m_liveText;
};
