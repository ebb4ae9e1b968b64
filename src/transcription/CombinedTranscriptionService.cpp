/*
 * Carries each chunk from a gate to a posted transcript. transcribeChunk() wraps it in a
 * ChunkWork, admit() checks the API key or the model, and processChunk() runs it on the serial
 * queue through a recognizer or the upload; handleResult() then collects the text on the main
 * thread. Two things travel along and must be released on every way out: the in-flight flag for a
 * snapshot, the pending ticket for a finished chunk. A missed finishEager() would stop all later
 * snapshots, a missed settle() would leave a chunk pending.
 */
#include "CombinedTranscriptionService.h"

#include "AudioMixer.h"
#include "OpenAITranscriptionClient.h"
#include "SnapshotFiles.h"

#include "platform/MainThread.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>

#include <thread>

namespace {

// Used by cloud() only when the collaborators give no base URL of their own.
const QUrl defaultOpenAIBaseURL(QStringLiteral("https://api.openai.com/v1"));

// The folder that holds the chunk's system-audio file: the recording folder, or
// the temporary folder for an eager snapshot. Results are stored under it.
QUrl chunkFolder(const AudioChunk& chunk) {
    // The trailing slash stays: a file "/rec/a.wav" gives the folder "/rec/".
    return chunk.systemAudioURL.adjusted(QUrl::RemoveFilename);
}

} // namespace

std::shared_ptr<CombinedTranscriptionService>
CombinedTranscriptionService::create(ResultCallback resultCallback, ErrorCallback errorCallback,
                                     TranscriptionMethod method, const QString& whisperKitModelSize,
                                     std::optional<QString> modelFolder, Collaborators collaborators) {
    // Work running on other threads may hold the last reference; the service,
    // whose queue and network client belong to the main thread, is destroyed there.
    std::shared_ptr<CombinedTranscriptionService> service(
        new CombinedTranscriptionService(std::move(resultCallback), std::move(errorCallback), method,
                                         std::move(collaborators)),
        [](CombinedTranscriptionService* service) {
            // Without an application object there is no main event loop to run a posted delete, so
            // the service is then destroyed where it is.
            if (MainThread::isCurrent() || !QCoreApplication::instance())
                delete service;
            else
                MainThread::post([service] { delete service; });
        });
    // The service owns the engines, so their callbacks hold it weakly; a strong pointer here would
    // keep both alive forever.
    const std::weak_ptr<CombinedTranscriptionService> weak = service;
    service->m_engines = OnDeviceEngines::create(
        service->m_recognizers, whisperKitModelSize, std::move(modelFolder),
        service->m_collaborators.recognizerTimeout,
        {.stateChanged =
             [weak](RecognizerModelState state) {
                 if (auto service = weak.lock()) {
                     // Any state but unloaded and unloading clears the failure text, so a message
                     // survives the model falling back to unloaded and goes once another load
                     // moves on.
                     if (state != RecognizerModelState::unloaded && state != RecognizerModelState::unloading)
                         service->modelLoadFailure = std::nullopt;
                     service->modelState = state;
                 }
             },
         .loadFailed =
             [weak](const TranscriptionError& error) {
                 if (auto service = weak.lock()) {
                     service->modelLoadFailure = error.message();
                     service->reportError(error);
                 }
             }});
    // Comes last because start() uses m_engines, which can only be set once the shared pointer
    // exists to take the weak one from.
    service->start();
    return service;
}

// m_recognizers and m_keySource are built from the member m_collaborators, not from the moved-from
// parameter, so it must stay declared before them.
CombinedTranscriptionService::CombinedTranscriptionService(ResultCallback resultCallback,
                                                           ErrorCallback errorCallback,
                                                           TranscriptionMethod method,
                                                           Collaborators collaborators)
    : transcriptionCompletedCallback(std::move(resultCallback)),
      transcriptionErrorCallback(std::move(errorCallback)), m_collaborators(std::move(collaborators)),
      m_recognizers(m_collaborators.recognizers), m_keySource(m_collaborators.keySource),
      m_transcriptionMethod(method),
      transcriptionQueue(std::make_unique<SerialQueue>("com.brindlequorum.transcriptionQueue")) {}

// Defined here, where SerialQueue and OpenAITranscriptionClient are complete types; the header
// only declares them, and their unique_ptr members could not be destroyed there.
CombinedTranscriptionService::~CombinedTranscriptionService() = default;

void CombinedTranscriptionService::start() {
    // Made or switched by the user: the model is wanted now, whatever failed before.
    switch (transcriptionMethod()) {
    case TranscriptionMethod::whisperKit:
        return m_engines->loadNow(Engine::whisper);
    case TranscriptionMethod::fluidAudio:
        return m_engines->loadNow(Engine::parakeet);
    // No model to load; the key is checked for each chunk in admit().
    case TranscriptionMethod::openAI:
        return;
    }
}

void CombinedTranscriptionService::transcribeChunk(const AudioChunk& chunk, qint64 index, ChunkOrigin origin) {
    const QString& recording = origin.recording;
    if (chunk.isEager) {
        // Snapshots come every few seconds: one at a time, the others are not queued.
        bool idle = false;
        // Test and set are one atomic step, so of two snapshots arriving at once on different
        // threads only one gets through. From here on every path of this snapshot has to reach
        // finishEager().
        if (!m_eagerTranscriptionInFlight.compare_exchange_strong(idle, true)) {
            SnapshotFiles::discard(chunk);
            return;
        }
        return admit(
            {chunk, index, chunkFolder(chunk), recording, std::make_shared<SnapshotFiles>(chunk), nullptr});
    }
    // Only origin.settled is moved from, so `recording`, a reference into the same origin, is
    // still valid.
    admit({chunk, index, chunkFolder(chunk), recording, nullptr, m_pendingChunks.admit(recording, std::move(origin.settled))});
}

// The gate decides by the method set at this moment. A finished chunk may pass here more than
// once, since waitForModel() sends it back when the model is ready.
void CombinedTranscriptionService::admit(const ChunkWork& work) {
    const TranscriptionMethod method = transcriptionMethod();
    if (method == TranscriptionMethod::openAI) {
        // The key lives on the main thread; asking there keeps the caller from waiting for it.
        return onMain([work](CombinedTranscriptionService& service) {
            if (service.m_keySource.hasValidAPIKey()) {
                service.onQueue(
                    [work](CombinedTranscriptionService& service) { service.processChunk(work); });
                return;
            }
            // The failure is recorded before settle(), since the ticket reports its outcome on
            // settling.
            service.fail(work, TranscriptionError::apiKeyMissing());
            if (work.chunk.isEager)
                service.finishEager();
            settle(work);
        });
    }
    const Engine engine = method == TranscriptionMethod::whisperKit ? Engine::whisper : Engine::parakeet;
    if (m_engines->ready(engine))
        return onQueue([work](CombinedTranscriptionService& service) { service.processChunk(work); });
    // Asks for the model on behalf of this chunk. A snapshot is dropped instead of waiting, and
    // the flag is freed for the next one.
    m_engines->load(engine);
    if (work.chunk.isEager)
        return finishEager();
    // Two waits: the model is checked after one modelWait and again after a second, so with a wait
    // of 5 s the chunk fails after about 10 s.
    waitForModel(work, engine, 2);
}

void CombinedTranscriptionService::waitForModel(const ChunkWork& work, Engine engine, int waitsLeft) {
    onQueueAfter(m_collaborators.modelWait, [work, engine, waitsLeft](CombinedTranscriptionService& service) {
        // Back through the gate instead of straight to processing, so a method changed during the
        // wait is gated by its own rule.
        if (service.m_engines->ready(engine))
            return service.admit(work);
        if (waitsLeft > 1)
            return service.waitForModel(work, engine, waitsLeft - 1);
        // Neither file was tried, and no answer will come to settle the chunk, so it is settled
        // here.
        service.fail(work, TranscriptionError::modelNotLoaded());
        settle(work);
    });
}

// Reads the method again instead of carrying it in the work: a chunk queued before a switch and
// run after it goes through the new method.
void CombinedTranscriptionService::processChunk(const ChunkWork& work) {
    switch (transcriptionMethod()) {
    case TranscriptionMethod::openAI:
        return processCloudChunk(work);
    case TranscriptionMethod::whisperKit:
        return processLocalChunk(work, Engine::whisper);
    case TranscriptionMethod::fluidAudio:
        return processLocalChunk(work, Engine::parakeet);
    }
}

void CombinedTranscriptionService::processLocalChunk(const ChunkWork& work, Engine engine) {
    const auto weak = weak_from_this();
    // Of a snapshot only the system file is transcribed; its microphone file is not used on this
    // path.
    if (work.chunk.isEager) {
        const bool started =
            m_engines->transcribeFile(engine, work.chunk.systemAudioURL, QStringLiteral("system"),
                                      [weak, work](const EngineResult& result) {
                                          if (auto service = weak.lock()) {
                                              // The flag is cleared before the text is handled, so
                                              // the next snapshot need not wait for the
                                              // collecting.
                                              service->finishEager();
                                              service->handleResult(result, work, QStringLiteral("system"));
                                          }
                                      });
        // A call that did not start brings no answer, so the flag has to be cleared here.
        if (!started)
            finishEager();
        return;
    }
    // The microphone file follows only once the system file's text is handled.
    const bool started =
        m_engines->transcribeFile(engine, work.chunk.systemAudioURL, QStringLiteral("system"),
                                  [weak, work, engine](const EngineResult& result) {
                                      if (auto service = weak.lock()) {
                                          service->handleResult(result, work, QStringLiteral("system"));
                                          // The answer arrives on the main thread; the microphone
                                          // step goes back to the serial queue. It is queued after
                                          // an error too, so one bad file does not cost the other.
                                          service->onQueue([work, engine](CombinedTranscriptionService& s) {
                                              s.transcribeMicrophone(work, engine);
                                          });
                                      }
                                  });
    // The chunk now counts as not answered, yet the microphone file still gets its turn, and that
    // step settles the chunk.
    if (!started) {
        fail(work, TranscriptionError::modelNotLoaded());
        onQueue([work, engine](CombinedTranscriptionService& s) { s.transcribeMicrophone(work, engine); });
    }
}

void CombinedTranscriptionService::transcribeMicrophone(const ChunkWork& work, Engine engine) {
    const auto weak = weak_from_this();
    const bool started = m_engines->transcribeFile(
        engine, work.chunk.micAudioURL, QStringLiteral("mic"), [weak, work](const EngineResult& result) {
            if (auto service = weak.lock())
                service->handleResult(result, work, QStringLiteral("mic"));
        });
    // With no answer to come, handleResult() will not settle the chunk, so it happens here.
    if (!started) {
        fail(work, TranscriptionError::modelNotLoaded());
        settle(work);
    }
}

void CombinedTranscriptionService::processCloudChunk(const ChunkWork& work) {
    // This blocks the serial queue, so every chunk behind this one waits out the delay as well.
    std::this_thread::sleep_for(m_collaborators.mixDelay);
    const auto file = AudioMixer::mixAudioFiles(work.chunk);
    if (!file) {
        fail(work, TranscriptionError::audioProcessingFailed());
        if (work.chunk.isEager)
            finishEager();
        return settle(work);
    }
    // The mixed file joins the snapshot's temporary files and is removed along with them.
    if (work.snapshot)
        work.snapshot->setMixed(*file);
    // Must run on the main thread, because handleResult() touches the collected transcripts.
    EngineCompletion done = [weak = weak_from_this(), work](const EngineResult& result) {
        if (auto service = weak.lock()) {
            if (work.chunk.isEager)
                service->finishEager();
            service->handleCombinedResult(result, work);
        }
    };
    auto upload = OpenAITranscriptionClient::makeUpload(*file);
    // An upload that cannot be built takes the same way as a failed one: `done` frees the flag or
    // fails and settles the chunk. It is posted because this code runs on the queue.
    if (!upload)
        return MainThread::post([done] { done(TranscriptionError::audioProcessingFailed()); });
    onMain([upload = std::move(*upload), done](CombinedTranscriptionService& service) {
        service.cloud().transcribeWithOpenAI(upload, done);
    });
}

void CombinedTranscriptionService::finishEager() {
    m_eagerTranscriptionInFlight = false;
}

void CombinedTranscriptionService::settle(const ChunkWork& work) {
    // Snapshots carry no ticket, so for them this does nothing and callers need not ask.
    if (work.pending)
        work.pending->settle();
}

void CombinedTranscriptionService::fail(const ChunkWork& work, const TranscriptionError& error) {
    if (work.pending)
        work.pending->fail();
    reportError(error);
}

// Posts even when already on the main thread, so the error callback runs after the caller has
// returned.
void CombinedTranscriptionService::reportError(const TranscriptionError& error) {
    onMain([error](CombinedTranscriptionService& service) {
        if (service.transcriptionErrorCallback)
            service.transcriptionErrorCallback(error);
    });
}

void CombinedTranscriptionService::setTranscriptionMethod(TranscriptionMethod method) {
    {
        // The lock must end before start(), which calls transcriptionMethod() and locks the same
        // non-recursive mutex; holding it would deadlock.
        std::lock_guard lock(m_mutex);
        m_transcriptionMethod = method;
    }
    // Nothing is unloaded: a model of the other engine stays ready.
    start();
}

void CombinedTranscriptionService::setWhisperKitModelSize(const QString& id) {
    // Under another method the new id is only noted; the model loads when Whisper is chosen or a
    // chunk needs it.
    if (m_engines->selectWhisperModel(id) && transcriptionMethod() == TranscriptionMethod::whisperKit)
        m_engines->load(Engine::whisper);
}

void CombinedTranscriptionService::resetPreviousTranscripts() {
    m_transcripts.resetPreviousTranscripts();
}

void CombinedTranscriptionService::handleResult(const EngineResult& result, const ChunkWork& work,
                                                const QString& source) {
    // A system file that fails and a microphone file that succeeds still leave the chunk not
    // answered, since the ticket keeps the failure until it settles.
    if (const auto* error = std::get_if<TranscriptionError>(&result)) {
        // A failed snapshot costs nothing: its completion has already let the next one in.
        if (!work.chunk.isEager)
            fail(work, *error);
    } else if (const auto transcription = m_transcripts.collect(std::get<QString>(result), work.chunk, work.index,
                                                                work.folder, source, work.recording)) {
        // Callback and result are copied into the post, which therefore does not need the service.
        // When collect() returns nothing, no callback runs, but the chunk is still settled below.
        MainThread::post([callback = transcriptionCompletedCallback, transcription = *transcription] {
            if (callback)
                callback(transcription);
        });
    }
    // The system audio's text is followed by the microphone's; the microphone's,
    // or the one combined text, is the chunk's last.
    if (source != QLatin1String("system"))
        settle(work);
}

void CombinedTranscriptionService::handleCombinedResult(const EngineResult& result, const ChunkWork& work) {
    handleResult(result, work, QStringLiteral("combined"));
}

OpenAITranscriptionClient& CombinedTranscriptionService::cloud() {
    // Made at the first upload and kept, so the base URL and the timeout are fixed from then on.
    if (!m_cloud)
        m_cloud = std::make_unique<OpenAITranscriptionClient>(
            m_keySource, m_collaborators.openAIBaseURL.value_or(defaultOpenAIBaseURL),
            m_collaborators.uploadTimeout);
    return *m_cloud;
}

// The work gets the service as an argument and should not capture it: the pointer locked here
// keeps it alive just for the run.
void CombinedTranscriptionService::onMain(Work work) {
    MainThread::post([weak = weak_from_this(), work = std::move(work)] {
        if (auto service = weak.lock())
            work(*service);
    });
}

void CombinedTranscriptionService::onQueue(Work work) {
    transcriptionQueue->async([weak = weak_from_this(), work = std::move(work)] {
        if (auto service = weak.lock())
            work(*service);
    });
}

void CombinedTranscriptionService::onQueueAfter(std::chrono::milliseconds delay, Work work) {
    // The timer is created on the main thread, whose event loop fires it; only then does the work
    // move to the queue.
    MainThread::post([weak = weak_from_this(), delay, work = std::move(work)] {
        const auto service = weak.lock();
        if (!service)
            return;
        const auto& timers = service->m_collaborators.timers;
        // The application holds the timer: it fires, and goes, even when the service is gone by then.
        SingleShotTimer* timer = (timers ? timers : SingleShotTimer::system())(QCoreApplication::instance());
        // The timer is its own context object, so the connection ends with it. The service is
        // locked again on firing, as it may have gone during the delay.
        QObject::connect(timer, &SingleShotTimer::timeout, timer, [timer, weak, work] {
            timer->deleteLater();
            if (auto service = weak.lock())
                service->onQueue(work);
        });
        timer->start(delay);
    });
}

TranscriptionMethod CombinedTranscriptionService::transcriptionMethod() const {
    std::lock_guard lock(m_mutex);
    return m_transcriptionMethod;
}

QString CombinedTranscriptionService::whisperKitModelSize() const {
    return m_engines->whisperModel();
}

// This and isLoadingModel() speak of Whisper alone, whichever method is selected.
bool CombinedTranscriptionService::modelLoaded() const {
    return m_engines->whisperLoaded();
}

bool CombinedTranscriptionService::isLoadingModel() const {
    return m_engines->isLoadingWhisper();
}

// The same two questions for Parakeet, which can be loaded while Whisper is in use.
bool CombinedTranscriptionService::fluidModelLoaded() const {
    return m_engines->parakeetLoaded();
}

bool CombinedTranscriptionService::isLoadingFluidModel() const {
    return m_engines->isLoadingParakeet();
}
