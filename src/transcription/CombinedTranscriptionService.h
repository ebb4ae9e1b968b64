#pragma once

#include "EngineResult.h"
#include "OnDeviceEngines.h"
#include "OpenAIKeySource.h"
#include "PendingChunks.h"
#include "TranscriptCollector.h"
#include "TranscriptionCollaborators.h"
#include "TranscriptionMethod.h"
#include "TranscriptionResult.h"

#include "audio/AudioChunk.h"
#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "platform/SpeechRecognizers.h"

#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class OpenAITranscriptionClient;
class SerialQueue;
class SnapshotFiles;

// Turns the chunks of a recording into TranscriptionResult values with one
// method: the on-device Whisper or Parakeet recognizer (OnDeviceEngines), or the
// OpenAI endpoint. It gates and routes each chunk; what becomes of the texts is
// TranscriptCollector's.
//
// Threads: transcribeChunk() may be called on any thread. The per-chunk work runs
// on the serial queue "com.brindlequorum.transcriptionQueue"; recognizer answers,
// upload answers, result handling, the result and error callbacks and every
// change of modelState happen on the main thread. The setters,
// resetPreviousTranscripts() and the subscriptions belong to the main thread;
// the flag readers may be called on any thread.
//
// Lifetime: made by create() and shared; the last owner may let go on any
// thread, the service is destroyed on the main thread. Waiting chunks, running
// recognizer calls and uploads hold it weakly: a dropped service delivers
// nothing more. A snapshot's files travel with its work and go once the last
// copy of that work is handled or dropped.
class CombinedTranscriptionService : public ObservableObject,
                                     public std::enable_shared_from_this<CombinedTranscriptionService> {
public:
    using ResultCallback = std::function<void(const TranscriptionResult&)>;
    using ErrorCallback = std::function<void(const TranscriptionError&)>;

    using Collaborators = TranscriptionCollaborators;

    // A local method starts its model load at once.
    static std::shared_ptr<CombinedTranscriptionService>
    create(ResultCallback resultCallback, ErrorCallback errorCallback, TranscriptionMethod method,
           const QString& whisperKitModelSize, std::optional<QString> modelFolder, Collaborators collaborators);

    ~CombinedTranscriptionService();
    CombinedTranscriptionService(const CombinedTranscriptionService&) = delete;
    CombinedTranscriptionService& operator=(const CombinedTranscriptionService&) = delete;

    // Where a chunk comes from and who learns that it is done with.
    struct ChunkOrigin {
        // The recording's folder, carried by every result of the chunk; none
        // makes the results the current meeting's.
        QString recording;
        // A finished chunk's end, on the main thread after its results: whether
        // every file of it was transcribed (PendingChunks::Ticket).
        std::function<void(bool answered)> settled;
    };

    // Any thread. An eager snapshot is taken only while no other is being
    // transcribed; a finished chunk waits for a local model that is loading.
    void transcribeChunk(const AudioChunk& chunk, qint64 index, ChunkOrigin origin = {});

    void setTranscriptionMethod(TranscriptionMethod method);
    // A load of an earlier id that ends later is dropped.
    void setWhisperKitModelSize(const QString& id);

    // Forgets the previous texts of every source, so a new recording's first
    // words are not cut as a repeat of the last one's.
    void resetPreviousTranscripts();

    // State of the local model being loaded; both engines report here.
    Published<RecognizerModelState> modelState{*this, RecognizerModelState::unloaded};
    // Why the local model's last load failed (a download while offline names
    // the cause and what to do); none once a load starts or succeeds.
    Published<std::optional<QString>> modelLoadFailure{*this};

    TranscriptionMethod transcriptionMethod() const;
    QString whisperKitModelSize() const;
    bool modelLoaded() const;
    bool isLoadingModel() const;
    bool fluidModelLoaded() const;
    bool isLoadingFluidModel() const;
    bool eagerTranscriptionInFlight() const { return m_eagerTranscriptionInFlight.load(); }
    // Finished chunks handed over whose answers are not all posted yet: all of
    // them, or those of `recordings` and those that name none. Main thread.
    qint64 pendingChunkCount() const { return m_pendingChunks.count(); }
    qint64 pendingChunkCount(const QSet<QString>& recordings) const { return m_pendingChunks.count(recordings); }

    // The stored results of one chunk folder, ordered by timestamp. Main thread.
    QList<TranscriptionResult> meetingTranscripts(const QUrl& folder) const {
        return m_transcripts.meetingTranscripts(folder);
    }

private:
    CombinedTranscriptionService(ResultCallback resultCallback, ErrorCallback errorCallback,
                                 TranscriptionMethod method, Collaborators collaborators);

    using Engine = OnDeviceEngines::Engine;
    struct ChunkWork {
        AudioChunk chunk;
        qint64 index = 0;
        QUrl folder;
        QString recording;
        std::shared_ptr<SnapshotFiles> snapshot; // eager snapshots only
        std::shared_ptr<PendingChunks::Ticket> pending; // finished chunks only
    };
    using Work = std::function<void(CombinedTranscriptionService&)>;

    void start();

    // The gate and the per-chunk work.
    void admit(const ChunkWork& work);
    void waitForModel(const ChunkWork& work, Engine engine, int waitsLeft);
    void processChunk(const ChunkWork& work);
    void processLocalChunk(const ChunkWork& work, Engine engine);
    void transcribeMicrophone(const ChunkWork& work, Engine engine);
    void processCloudChunk(const ChunkWork& work);
    // An eager snapshot is done with: the next may be taken.
    void finishEager();
    // The chunk's last answer is posted (or none will come).
    static void settle(const ChunkWork& work);
    void reportError(const TranscriptionError& error);
    // A file of the chunk failed: reported, and the chunk is not answered.
    void fail(const ChunkWork& work, const TranscriptionError& error);

    // Results, on the main thread: errors out, the rest collected and delivered.
    void handleResult(const EngineResult& result, const ChunkWork& work, const QString& source);
    void handleCombinedResult(const EngineResult& result, const ChunkWork& work);

    OpenAITranscriptionClient& cloud();

    // Run `work` while the service still exists: on the main thread, on the
    // transcription queue, or on the queue after `delay`.
    void onMain(Work work);
    void onQueue(Work work);
    void onQueueAfter(std::chrono::milliseconds delay, Work work);

    ResultCallback transcriptionCompletedCallback;
    ErrorCallback transcriptionErrorCallback;
    Collaborators m_collaborators;
    SpeechRecognizers& m_recognizers;
    OpenAIKeySource m_keySource;
    std::shared_ptr<OnDeviceEngines> m_engines;

    mutable std::mutex m_mutex;
    TranscriptionMethod m_transcriptionMethod; // guarded by m_mutex
    std::atomic<bool> m_eagerTranscriptionInFlight = false;
    PendingChunks m_pendingChunks;

    // Main thread only.
    TranscriptCollector m_transcripts;
    std::unique_ptr<OpenAITranscriptionClient> m_cloud;

    // Destroyed first, while everything its remaining work touches still exists.
    std::unique_ptr<SerialQueue> transcriptionQueue;
};
