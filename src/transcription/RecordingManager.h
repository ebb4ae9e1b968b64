#pragma once

#include "ChunkLedger.h"
#include "CurrentTranscriptionService.h"
#include "LocalModelLibrary.h"
#include "RecordingClock.h"
#include "RecordingResult.h"
#include "RecordingStart.h"
#include "TranscriptionMethod.h"
#include "TranscriptionResult.h"

#include "platform/Error.h"
#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "platform/SpeechRecognizers.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>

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
// model. The local Whisper models and their downloads are LocalModelLibrary's,
// the current transcription service with its answers and model readiness is
// CurrentTranscriptionService's, and what a start needs is RecordingStart's;
// the manager publishes their properties.
//
// Threads: every member is used on the main thread. Chunks arrive on the
// recording service's hand-over thread and go straight to the transcription
// service through a small thread-safe router; results and errors come back on
// the main thread. Callbacks, timers and delayed work hold the manager through
// a QObject context and are dropped once it is gone.
class RecordingManager : public QObject, public ObservableObject {
    Q_OBJECT
    // Made first: their properties below are references into them.
    LocalModelLibrary m_modelLibrary;
    CurrentTranscriptionService m_transcription;

public:
    using ModelState = CurrentTranscriptionService::ModelState;
    using TranscriptionServiceSetup = CurrentTranscriptionService::Setup;
    using TranscriptionServiceFactory = CurrentTranscriptionService::Factory;

    using DownloadWatchdogTiming = LocalModelLibrary::WatchdogTiming;

    static RecordingManager& shared();

    RecordingManager(UserDefaults& defaults, AudioSourceManager& audioManager, SpeechRecognizers& recognizers,
                     const MicrophoneAuthorization& microphone, std::function<bool()> hasValidOpenAIKey,
                     TranscriptionServiceFactory makeTranscriptionService, QObject* parent = nullptr);
    ~RecordingManager() override;

    Published<bool> isRecording{*this, false};
    Published<bool> isPaused{*this, false};
    Published<double> recordingDuration{*this, 0.0};
    Published<std::optional<Error>> error{*this};
    Published<QList<TranscriptionResult>> transcriptions{*this};
    Published<QString> latestSummary{*this};
    Published<bool>& isTranscriptionModelLoading;
    Published<bool>& transcriptionModelLoaded;
    // Assigning either of these two runs its change handler (stored, service updated).
    Published<TranscriptionMethod> transcriptionMethod{*this, TranscriptionMethod::openAI};
    Published<QString> whisperKitModelSize{*this,
                                           QStringLiteral("openai_whisper-large-v3-v20240930_turbo_632MB")};
    Published<QSet<QString>>& downloadedModels;
    Published<QMap<QString, float>>& modelDownloadProgress;
    Published<QSet<QString>>& currentlyDownloadingModels;
    Published<ModelState>& whisperKitModelState;
    // Why the local model's last load failed, naming the cause and what to do;
    // none while it loads or once it is loaded.
    Published<std::optional<QString>>& modelLoadFailure;

    // Installed by the meeting session; called once at the end of every stop with
    // the recording folder, or nothing when there is none. A recording whose last
    // sound device went away stops by itself the same way, with `error` set to
    // the loss, and `isRecording` turns false without a stopRecording() call.
    std::function<void(std::optional<QUrl>)> recordingFinished;

    // The service of the current or last recording; a start replaces it, a stop keeps it.
    RecordingService* recordingService() const { return m_recordingService.get(); }
    CombinedTranscriptionService* transcriptionService() const { return m_transcription.get(); }
    // The index the next final chunk will take: the number of final chunks handed
    // to transcription in this meeting.
    qint64 currentChunkIndex() const;
    // Whether a chunk the current (or last) recording closed still owes its
    // results: on its way to transcription, being transcribed, or its result
    // not yet merged into `transcriptions`; chunks of earlier recordings and
    // those recover() handed over count too. The second counts only the chunks
    // of `recordings` (a meeting's own): those of other recordings being
    // completed owe that meeting nothing.
    bool isTranscribingClosedChunks() const;
    bool isTranscribingClosedChunks(const QSet<QString>& recordings) const;
    // The folders of the recordings whose results `transcriptions` takes: the
    // one a new meeting started, and those a resumed one added.
    const QSet<QString>& meetingRecordings() const { return m_meetingRecordings; }

    // Transcribes again the chunks of an earlier run's recording that were
    // not answered then, once the local model has loaded (or failed to); their
    // results come as resultArrived(), not in `transcriptions`, and the
    // recording's ledger records what becomes of them. `done` once every one
    // of them has ended, answered or not.
    void recover(const QString& recording, const ChunkLedger::Folder& ledger, std::function<void()> done);
    // The recording (a folder) belongs to the meeting saved as the note `id`:
    // its ledger names the note, so a later start finds the meeting of its
    // chunks left to do also once the note records a newer folder.
    void recordingBelongsTo(const QString& recording, const std::optional<QUuid>& id);
    // Folders left with nothing to transcribe (every chunk answered, by an
    // earlier build, or their meeting deleted): marked so that later starts pass them by.
    void markTranscribed(const QStringList& folders);

    // Tells when the words of a chunk of `recording`, just answered, are in
    // the store: the ledger records the chunk as transcribed only then, so a
    // crash before never leaves a chunk marked done without its words. None
    // records it at once. Main thread.
    using StoredGate = std::function<void(const QString& recording, std::function<void()> stored)>;
    void setStoredGate(StoredGate gate);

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
    // The chunk length in seconds the next recording records with.
    int chunkDurationSeconds() const;

    // Local models.
    void refreshModelStatus();
    void refreshDownloadedModels();
    void downloadWhisperKitModel(std::optional<QString> model = std::nullopt);
    // Loads the selected local model again at once, without the wait after a
    // failure (the user asked); nothing when it is ready. A running recording
    // keeps its transcription service.
    void loadLocalModelNow();
    void loadDownloadedModels();
    void saveDownloadedModels();
    // Each model state the current transcription service reports: published as
    // whisperKitModelState, with the loading and loaded flags it implies.
    void handleModelStateChange(RecognizerModelState state);
    DownloadWatchdogTiming& downloadWatchdogTiming;

signals:
    // Every result, of whatever recording, as it arrives; before
    // `transcriptions` takes it when it is the meeting's. Connect directly.
    void resultArrived(const TranscriptionResult& result);
    // The selected local model has loaded: chunks left unanswered for want of
    // it can be transcribed now. The running recording's own are handed to it
    // again before this is told; an earlier recording's are for recover().
    void localModelReady();

private:
    // A chunk's transcription ended; `then` once the ledger has it.
    void settle(const QString& recording, qint64 index, bool answered, std::function<void()> then = {});

    void transcriptionMethodChanged(TranscriptionMethod method);
    void whisperKitModelSizeChanged(const QString& model);
    void configureTranscriptionServices(TranscriptionMethod method);
    void routeChunksToTranscriptionService();
    void continueStart(bool isResuming, const std::function<void(Result<void>)>& completion);
    void endRecording(const std::optional<QUrl>& folder, const std::optional<Error>& failure);
    void handleTranscriptionResult(const TranscriptionResult& result);
    void updateLatestSummary();
    bool isLocalMethod() const;
    bool selectedModelReady() const;
    void modelStatusAnswer(bool ready, bool whisper);
    void downloadFinished(const QString& id);
    void downloadFailed(const QString& id, const Error& error);
    // The local model may have become ready: tells so once it has.
    void modelLoadedChanged(bool loaded);
    bool localEngineReady() const;
    // The current (or last) recording closed chunks not yet handed to transcription.
    bool closedChunksOnTheirWay() const;
    // Hands the running meeting's chunks that ended unanswered to transcription again.
    void retryUnansweredChunks();

    UserDefaults& m_defaults;
    std::function<bool()> m_hasValidOpenAIKey;
    RecordingStart m_start;

    std::unique_ptr<RecordingService> m_recordingService;
    std::vector<Subscription> cancellables;
    // One router per meeting, so a new meeting numbers its chunks from 0
    // while an earlier meeting's chunks still on their way keep their numbers.
    std::shared_ptr<ChunkRouter> m_chunkRouter;
    QSet<QString> m_meetingRecordings;
    ChunkLedger m_ledger;
    StoredGate m_storedGate;
    // Recoveries waiting for the local model's load to end.
    std::vector<std::function<void()>> m_recoveries;
    // Chunks of this run's recordings whose transcription ended unanswered
    // (no model, or a failed file), by recording: handed over again once the
    // model is ready, while their meeting records.
    QHash<QString, QSet<qint64>> m_unanswered;
    // The current recording's finished chunks handed to transcription so far;
    // counted on the hand-over thread.
    std::shared_ptr<std::atomic<qint64>> m_handedOverChunks;
    RecordingClock m_clock;
    bool m_isInitializing = true;
    bool m_isStartingRecording = false;
};
