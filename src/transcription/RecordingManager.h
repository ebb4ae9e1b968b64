#pragma once

#include "LocalModelLibrary.h"
#include "RecordingClock.h"
#include "RecordingResult.h"
#include "TranscriptionMethod.h"
#include "TranscriptionResult.h"

#include "platform/Error.h"
#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "platform/SpeechRecognizers.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioSourceManager;
class ChunkRouter;
class CombinedTranscriptionService;
class MicrophoneAuthorization;
class RecordingService;
class TranscriptionError;
class UserDefaults;

// The one object between the meeting session and the capture and transcription
// machinery: starts, pauses, resumes and stops recordings, hands every chunk to
// the current transcription service with its index, merges the results into
// `transcriptions`, and owns the choice of transcription method and Whisper
// model. The local Whisper models and their downloads are LocalModelLibrary's;
// the manager publishes its properties.
//
// Threads: every member is used on the main thread. Chunks arrive on the
// recording service's hand-over thread and go straight to the transcription
// service through a small thread-safe router; results and errors come back on
// the main thread. Callbacks, timers and delayed work hold the manager through
// a QObject context and are dropped once it is gone.
class RecordingManager : public QObject, public ObservableObject {
    Q_OBJECT
    // Made first: the library's properties below are references into it.
    LocalModelLibrary m_modelLibrary;

public:
    enum class ModelState {
        unloaded,
        loading,
        loaded,
        unloading,
        prewarming,
        prewarmed,
        downloading,
        downloaded
    };

    // Builds the transcription service for one configuration. The service calls
    // the callbacks on the main thread, as CombinedTranscriptionService does.
    struct TranscriptionServiceSetup {
        std::function<void(const TranscriptionResult&)> resultCallback;
        std::function<void(const TranscriptionError&)> errorCallback;
        TranscriptionMethod method;
        QString whisperKitModelSize;
    };
    using TranscriptionServiceFactory =
        std::function<std::shared_ptr<CombinedTranscriptionService>(TranscriptionServiceSetup)>;

    using DownloadWatchdogTiming = LocalModelLibrary::WatchdogTiming;

    static RecordingManager& shared();

    RecordingManager(UserDefaults& defaults, AudioSourceManager& audioManager, SpeechRecognizers& recognizers,
                     const MicrophoneAuthorization& microphone, std::function<bool()> hasValidOpenAIKey,
                     TranscriptionServiceFactory makeTranscriptionService, QObject* parent = nullptr);
    ~RecordingManager() override;

    Published<bool> isRecording{*this, false};
    Published<bool> isPaused{*this, false};
    Published<double> recordingDuration{*this, 0.0};
    Published<float> audioLevel{*this, 0.0f};
    Published<std::optional<Error>> error{*this};
    Published<QList<TranscriptionResult>> transcriptions{*this};
    Published<QString> latestSummary{*this};
    Published<bool> isTranscriptionModelLoading{*this, false};
    Published<bool> transcriptionModelLoaded{*this, false};
    // Assigning either of these two runs its change handler (stored, service updated).
    Published<TranscriptionMethod> transcriptionMethod{*this, TranscriptionMethod::openAI};
    Published<QString> whisperKitModelSize{*this,
                                           QStringLiteral("openai_whisper-large-v3-v20240930_turbo_632MB")};
    Published<QSet<QString>>& downloadedModels;
    Published<QMap<QString, float>>& modelDownloadProgress;
    Published<QSet<QString>>& currentlyDownloadingModels;
    Published<ModelState> whisperKitModelState{*this, ModelState::unloaded};

    // Installed by the meeting session; called once at the end of every stop with
    // the recording folder, or nothing when there is none. A recording whose last
    // sound device went away stops by itself the same way, with `error` set to
    // the loss, and `isRecording` turns false without a stopRecording() call.
    std::function<void(std::optional<QUrl>)> recordingFinished;

    // The service of the current or last recording; a start replaces it, a stop keeps it.
    RecordingService* recordingService() const { return m_recordingService.get(); }
    CombinedTranscriptionService* transcriptionService() const { return m_transcriptionService.get(); }
    // The index the next final chunk will take: the number of final chunks handed
    // to transcription in this meeting.
    qint64 currentChunkIndex() const;

    // Switches an OpenAI method without a valid key to Parakeet and returns the notice.
    std::optional<QString> ensureUsableTranscriptionMethod();

    // Asynchronous; completion on the main thread. Returns at once (successfully,
    // without effect) when a recording is running or starting.
    void startRecording(bool isResuming, std::function<void(Result<void>)> completion = {});
    void pauseRecording();
    void resumeRecording();
    // Never fails. The recording service stops (and writes its metadata) on the
    // main thread, so recordingFinished and then the completion run before this returns.
    void stopRecording(std::function<void()> completion = {});

    void setTranscriptionMethod(TranscriptionMethod method);
    void configureTranscriptionServices();

    static std::optional<RecordingResult> loadRecordingResult(const QUrl& folder) {
        return RecordingResult::load(folder);
    }
    // The stored chunk length in seconds; absent, the length follows the method.
    static inline const QString chunkDurationSecondsKey = QStringLiteral("chunkDurationSeconds");
    // Chunk length in seconds for a stored chunkDurationSecondsKey (absent: 0) and a method.
    static int chunkDurationSeconds(std::optional<qint64> stored, TranscriptionMethod method);

    // Local models.
    void refreshModelStatus();
    void refreshDownloadedModels();
    void downloadWhisperKitModel(std::optional<QString> model = std::nullopt);
    void loadDownloadedModels();
    void saveDownloadedModels();
    static ModelState modelState(RecognizerModelState state);
    DownloadWatchdogTiming& downloadWatchdogTiming;

private:

    void transcriptionMethodChanged(TranscriptionMethod method);
    void whisperKitModelSizeChanged(const QString& model);
    void configureTranscriptionServices(TranscriptionMethod method);
    void routeChunksToTranscriptionService();
    void continueStart(bool isResuming, const std::function<void(Result<void>)>& completion);
    void finishStart(const Result<void>& outcome, const std::function<void(Result<void>)>& completion);
    void endRecording(const std::optional<QUrl>& folder, const std::optional<Error>& failure);
    void handleTranscriptionResult(const TranscriptionResult& result);
    void handleTranscriptionError(const TranscriptionError& error);
    void handleModelStateChange(RecognizerModelState state);
    void updateLatestSummary();
    bool isLocalMethod() const;
    bool selectedModelReady() const;
    void modelStatusAnswer(bool ready, bool whisper);
    void downloadFinished(const QString& id);
    void downloadFailed(const QString& id, const Error& error);

    UserDefaults& m_defaults;
    AudioSourceManager& m_audioManager;
    SpeechRecognizers& m_recognizers;
    const MicrophoneAuthorization& m_microphone;
    std::function<bool()> m_hasValidOpenAIKey;
    TranscriptionServiceFactory m_makeTranscriptionService;

    std::unique_ptr<RecordingService> m_recordingService;
    std::shared_ptr<CombinedTranscriptionService> m_transcriptionService;
    // Results and errors of a replaced service carry an older generation and are dropped.
    quint64 m_serviceGeneration = 0;
    Subscription m_modelStateSubscription;
    std::vector<Subscription> cancellables;
    // One router per meeting, so chunks of an earlier meeting still on their way go nowhere.
    std::shared_ptr<ChunkRouter> m_chunkRouter;
    RecordingClock m_clock;
    bool m_isInitializing = true;
    bool m_isStartingRecording = false;
};
