/*
 * Takes a meeting from the microphone request to a merged transcript. Each closed chunk goes from
 * the recorder's callback through the meeting's ChunkRouter to the transcription service; its
 * words return through handleTranscriptionResult(), while the end of its transcription goes
 * through settle(), which updates the ledger and the set of unanswered chunks. That set is handed
 * over again by retryUnansweredChunks() once the local model is ready, and recover() does the same
 * for an earlier run's ledger. The router's sink holds a particular service, so replacing the
 * service and renewing the sink have to happen together, as configureTranscriptionServices() does.
 */
#include "RecordingManager.h"

#include "ChunkRouter.h"
#include "CombinedTranscriptionService.h"
#include "TranscriptMerge.h"
#include "TranscriptionError.h"

#include "audio/RecordingService.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

const Log& recordingLog() {
    static const Log instance(QStringLiteral("Recording"));
    return instance;
}

// Both choices persist under these keys; with a changed key, a choice stored earlier would read as
// absent.
const QString methodKey = QStringLiteral("transcriptionMethod");
const QString modelKey = QStringLiteral("whisperKitModelSize");

} // namespace

RecordingManager& RecordingManager::shared() {
    return SharedInstance<RecordingManager>::get("RecordingManager");
}

// The body restores the stored choices first, then builds the service from them, and subscribes to
// changes last. Restoring therefore neither writes the defaults back nor builds the service twice.
RecordingManager::RecordingManager(UserDefaults& defaults, AudioSourceManager& audioManager,
                                   SpeechRecognizers& recognizers, const MicrophoneAuthorization& microphone,
                                   std::function<bool()> hasValidOpenAIKey,
                                   TranscriptionServiceFactory makeTranscriptionService, QObject* parent)
    : QObject(parent), m_modelLibrary(defaults, recognizers),
      m_transcription(
          std::move(makeTranscriptionService),
          {.result = [this](const TranscriptionResult& result) { handleTranscriptionResult(result); },
           .error = [this](const TranscriptionError& failure) { error = failure.toError(); },
           .isLocalMethod = [this] { return isLocalMethod(); }}),
      isTranscriptionModelLoading(m_transcription.isTranscriptionModelLoading),
      transcriptionModelLoaded(m_transcription.transcriptionModelLoaded),
      downloadedModels(m_modelLibrary.downloadedModels),
      modelDownloadProgress(m_modelLibrary.modelDownloadProgress),
      currentlyDownloadingModels(m_modelLibrary.currentlyDownloadingModels),
      whisperKitModelState(m_transcription.whisperKitModelState),
      modelLoadFailure(m_transcription.modelLoadFailure),
      downloadWatchdogTiming(m_modelLibrary.watchdogTiming), m_defaults(defaults),
      m_hasValidOpenAIKey(std::move(hasValidOpenAIKey)), m_start(audioManager, microphone),
      m_chunkRouter(std::make_shared<ChunkRouter>()) {
    // A stored method that parses wins, even openAI without a valid key, which is left to
    // ensureUsableTranscriptionMethod() at the next start. With nothing usable stored, the openAI
    // default stands only if there is a valid key.
    const auto stored = TranscriptionMethods::parse(m_defaults.string(methodKey).value_or(QString()));
    if (stored)
        transcriptionMethod = *stored;
    else if (!m_hasValidOpenAIKey())
        transcriptionMethod = TranscriptionMethod::fluidAudio;
    if (const auto model = m_defaults.string(modelKey))
        whisperKitModelSize = *model;
    // The helpers' properties are published here by reference, so their change notices have to be
    // passed on as this object's own.
    cancellables.push_back(m_modelLibrary.subscribeWillChange([this] { sendObjectWillChange(); }));
    cancellables.push_back(m_transcription.subscribeWillChange([this] { sendObjectWillChange(); }));
    connect(&m_modelLibrary, &LocalModelLibrary::downloadFinished, this, &RecordingManager::downloadFinished);
    connect(&m_modelLibrary, &LocalModelLibrary::downloadFailed, this, &RecordingManager::downloadFailed);
    loadDownloadedModels();
    configureTranscriptionServices();
    cancellables.push_back(transcriptionMethod.subscribe(
        [this](const TranscriptionMethod& method) { transcriptionMethodChanged(method); }));
    cancellables.push_back(
        whisperKitModelSize.subscribe([this](const QString& model) { whisperKitModelSizeChanged(model); }));
    cancellables.push_back(
        transcriptionModelLoaded.subscribe([this](bool loaded) { modelLoadedChanged(loaded); }));
    cancellables.push_back(isTranscriptionModelLoading.subscribe([this](bool loading) {
        // Runs when loading ends, whether the model loaded or failed. The hand-over is posted
        // because the property still holds its old value inside this handler. Emptying the list
        // before the loop lets a recovery queued meanwhile go into a fresh list instead of the one
        // being walked.
        if (!loading && !m_recoveries.empty())
            MainThread::post(this, [this] {
                for (auto& handOver : std::exchange(m_recoveries, {}))
                    handOver();
            });
    }));
    connect(&m_clock, &RecordingClock::tick, this, [this](double seconds) { recordingDuration = seconds; });
    // Until here the method and model handlers return at once, so a call made while subscribing
    // has no effect.
    m_isInitializing = false;
    QTimer::singleShot(1000, this, [this] { refreshDownloadedModels(); });
}

RecordingManager::~RecordingManager() {
    // Done before any member is destroyed: the recording service goes later and still shares this
    // router through its chunk callback.
    m_chunkRouter->setSink({});
}

qint64 RecordingManager::currentChunkIndex() const {
    return m_chunkRouter->currentChunkIndex();
}

bool RecordingManager::isTranscribingClosedChunks() const {
    return closedChunksOnTheirWay() || m_transcription.isTranscribing();
}

bool RecordingManager::isTranscribingClosedChunks(const QSet<QString>& recordings) const {
    // Chunks still on their way belong to the current or last recording alone, so they count only
    // when its folder is among those asked about.
    const bool own =
        m_recordingService && recordings.contains(m_recordingService->recordingFolderURL().toLocalFile());
    return (own && closedChunksOnTheirWay()) || m_transcription.isTranscribing(recordings);
}

bool RecordingManager::closedChunksOnTheirWay() const {
    // With 4 chunks closed and 3 handed over, one is still between the recorder and the
    // transcription service. The counter and the recorder are replaced together in
    // continueStart(), so both numbers are about the same recording.
    return m_recordingService && m_handedOverChunks &&
           m_handedOverChunks->load() < m_recordingService->closedChunkCount();
}

bool RecordingManager::isLocalMethod() const {
    return TranscriptionMethods::isLocal(transcriptionMethod());
}

// The handlers run while the property still holds the old value; they work with the new one.
void RecordingManager::transcriptionMethodChanged(TranscriptionMethod method) {
    if (m_isInitializing || method == transcriptionMethod())
        return;
    m_defaults.set(methodKey, TranscriptionMethods::rawValue(method));
    // The method is passed on explicitly because the overload without arguments reads the
    // property, which still names the old one here.
    configureTranscriptionServices(method);
    refreshDownloadedModels();
}

void RecordingManager::whisperKitModelSizeChanged(const QString& model) {
    if (m_isInitializing || model == whisperKitModelSize())
        return;
    m_defaults.set(modelKey, model);
    // A new model size goes to the existing service, so unlike a change of method it needs no new
    // sink.
    if (auto* service = m_transcription.get())
        service->setWhisperKitModelSize(model);
}

void RecordingManager::configureTranscriptionServices() {
    configureTranscriptionServices(transcriptionMethod());
}

void RecordingManager::configureTranscriptionServices(TranscriptionMethod method) {
    // The order matters: the sink captures the service that is current when it is made. Routing
    // first would leave chunks going to the replaced service.
    m_transcription.replace(method, whisperKitModelSize());
    routeChunksToTranscriptionService();
}

void RecordingManager::routeChunksToTranscriptionService() {
    // The sink can run on the recorder's hand-over thread, so the manager is held weakly and
    // touched only in main-thread turns. Routers of earlier meetings keep the sink they were given
    // last.
    m_chunkRouter->setSink([manager = QPointer<RecordingManager>(this), service = m_transcription.shared()](
                               const AudioChunk& chunk, qint64 index, const QString& recording) {
        CombinedTranscriptionService::ChunkOrigin origin{.recording = recording, .settled = {}};
        // Eager chunks get no settled callback and no ledger entry; only final chunks are tracked,
        // retried and recovered.
        if (!chunk.isEager) {
            // Recorded before the transcription can settle it: both reach the main thread in this order.
            MainThread::post([manager, chunk, index, recording] {
                if (manager)
                    manager->m_ledger.handed(recording, chunk, index);
            });
            origin.settled = [manager, recording, index](bool answered) {
                if (manager)
                    manager->settle(recording, index, answered);
            };
        }
        service->transcribeChunk(chunk, index, std::move(origin));
    });
}

void RecordingManager::setStoredGate(StoredGate gate) {
    m_storedGate = std::move(gate);
}

// Every tracked chunk ends here, whether it came from the recorder, a retry or a recovery, so the
// ledger and m_unanswered follow one path.
void RecordingManager::settle(const QString& recording, qint64 index, bool answered, std::function<void()> then) {
    // The chunk's last results take one more main-thread turn than its
    // settling (CurrentTranscriptionService): what follows waits behind them,
    // so their words are with their meeting first.
    MainThread::post(this, [this, recording, index, answered, then = std::move(then)] {
        // Unanswered indexes are kept until a retry or a recovery takes them. With 3 and 7 kept,
        // an answer for 3 leaves 7, and an answer for 7 then removes the recording's entry
        // altogether.
        if (!answered)
            m_unanswered[recording].insert(index);
        else if (const auto kept = m_unanswered.find(recording); kept != m_unanswered.end() && kept->remove(index) &&
                 kept->isEmpty())
            m_unanswered.erase(kept);
        // An unanswered chunk has no complete set of words to wait for, so the ledger takes it at
        // once. An answered one goes through the gate if one is installed.
        if (!answered || !m_storedGate)
            m_ledger.settled(recording, index, answered);
        else
            m_storedGate(recording, [manager = QPointer<RecordingManager>(this), recording, index] {
                if (manager)
                    manager->m_ledger.settled(recording, index, true);
            });
        if (then)
            then();
    });
}

void RecordingManager::recordingBelongsTo(const QString& recording, const std::optional<QUuid>& id) {
    if (id)
        m_ledger.belongsTo(recording, *id);
}

void RecordingManager::markTranscribed(const QStringList& folders) {
    m_ledger.markComplete(folders);
}

void RecordingManager::recover(const QString& recording, const ChunkLedger::Folder& ledger,
                               std::function<void()> done) {
    // Handed over again here: no longer the running meeting's to retry.
    m_unanswered.remove(recording);
    // The ledger is adopted now, even when the hand-over has to wait for the model; the entries
    // travel inside the closure until then.
    auto handOver = [this, recording, entries = m_ledger.adopt(recording, ledger).entries,
                     done = std::move(done)] {
        // Counts the chunks still owed: 5 entries with 2 answered give 3, and the third settling
        // runs `done`. It is shared because the callbacks outlive this call, and a plain integer
        // is enough because it is lowered only in main-thread turns.
        auto left = std::make_shared<qint64>(
            std::count_if(entries.begin(), entries.end(), [](const auto& entry) { return !entry.answered; }));
        // Without this, a fully answered ledger would never report back, since no chunk would be
        // left to settle.
        if (*left == 0)
            return done();
        for (const auto& entry : entries) {
            if (entry.answered)
                continue;
            // The service is looked up when the hand-over runs, so one that was replaced while the
            // recovery waited is not used.
            m_transcription.get()->transcribeChunk(
                entry.chunk(recording), entry.chunkIndex,
                {recording, [manager = QPointer<RecordingManager>(this), recording, index = entry.chunkIndex, left,
                             done](bool answered) {
                     if (manager)
                         manager->settle(recording, index, answered, [left, done] {
                             if (--*left == 0)
                                 done();
                         });
                 }});
        }
    };
    // A chunk handed over before the model is there would be given up after a short wait.
    if (isTranscriptionModelLoading())
        m_recoveries.push_back(std::move(handOver));
    else
        handOver();
}

void RecordingManager::setTranscriptionMethod(TranscriptionMethod method) {
    if (method == transcriptionMethod())
        return;
    // The assignment alone stores the choice and replaces the service, through
    // transcriptionMethodChanged(). The service found below is therefore already the new one.
    transcriptionMethod = method;
    if (auto* service = m_transcription.get())
        service->setTranscriptionMethod(method);
    else
        configureTranscriptionServices();
    // A local method counts as loading until its model reports otherwise; openAI has no model to
    // load and counts as loaded at once.
    isTranscriptionModelLoading = TranscriptionMethods::isLocal(method);
    transcriptionModelLoaded = method == TranscriptionMethod::openAI;
}

std::optional<QString> RecordingManager::ensureUsableTranscriptionMethod() {
    // A notice is returned only when the method was really switched, so a caller can show whatever
    // it gets.
    if (transcriptionMethod() != TranscriptionMethod::openAI || m_hasValidOpenAIKey())
        return std::nullopt;
    setTranscriptionMethod(TranscriptionMethod::fluidAudio);
    return QStringLiteral("OpenAI key not configured. Switched transcription to Parakeet (Local).");
}

int RecordingManager::chunkDurationSeconds(std::optional<qint64> stored, TranscriptionMethod method) {
    // Absent, zero and negative values all mean "follow the method": 30 s for fluidAudio, 10 s
    // otherwise. A stored 3 is kept as a choice but raised to the minimum of 5.
    qint64 seconds = stored.value_or(0);
    if (seconds < 1)
        seconds = method == TranscriptionMethod::fluidAudio ? 30 : 10;
    return int(std::max<qint64>(seconds, 5));
}

int RecordingManager::chunkDurationSeconds() const {
    return chunkDurationSeconds(m_defaults.contains(chunkDurationSecondsKey)
                                    ? std::optional<qint64>(m_defaults.integerValue(chunkDurationSecondsKey))
                                    : std::nullopt,
                                transcriptionMethod());
}

void RecordingManager::startRecording(bool isResuming, std::function<void(Result<void>)> completion) {
    if (isRecording() || m_isStartingRecording) {
        MainThread::post(this, [completion] {
            if (completion)
                completion({});
        });
        return;
    }
    // Stays set while the microphone request is pending, when isRecording is still false, so that
    // a second call in between does not start another recording.
    m_isStartingRecording = true;
    ensureUsableTranscriptionMethod();
    // A resumed meeting skips this block: it keeps its router, and with it the chunk numbering, as
    // well as its recordings and transcripts.
    if (!isResuming) {
        m_recordingService.reset();
        // The previous meeting's router keeps handing its last chunks on.
        m_chunkRouter = std::make_shared<ChunkRouter>();
        m_meetingRecordings.clear();
        routeChunksToTranscriptionService();
        transcriptions = QList<TranscriptionResult>();
        latestSummary = QString();
        m_transcription.get()->resetPreviousTranscripts();
    }
    if (isLocalMethod() && !transcriptionModelLoaded() && !isTranscriptionModelLoading()) {
        // Known before the load is tried again: while it runs, a model on disk
        // that the list (refreshed a second after start) still lacks would be
        // told as missing.
        refreshDownloadedModels();
        // Replaces the service and points the router at the new one, so that this recording's
        // chunks reach the service that is loading the model.
        configureTranscriptionServices();
    }
    m_start.requestMicrophone([this, isResuming, completion](Result<void> allowed) {
        if (allowed)
            return continueStart(isResuming, completion);
        // Left set after a refusal, the flag would make every later start return early as if one
        // were under way.
        m_isStartingRecording = false;
        if (completion)
            completion(allowed);
    });
}

void RecordingManager::continueStart(bool isResuming, const std::function<void(Result<void>)>& completion) {
    auto made = m_start.makeService(chunkDurationSeconds());
    Result<void> outcome;
    if (made) {
        auto& service = *made.value();
        // Each recording gets its own counter, as it is compared with that recorder's closed
        // chunks. A late chunk of the previous recorder raises the counter its callback captured,
        // not this one.
        m_handedOverChunks = std::make_shared<std::atomic<qint64>>(0);
        const QString recording = service.recordingFolderURL().toLocalFile();
        // Entered before the recorder starts, because handleTranscriptionResult() keeps results
        // only of recordings in this set.
        m_meetingRecordings.insert(recording);
        // The router of the meeting the recording belongs to, also once a new meeting has one.
        service.chunkCompletedCallback = [router = m_chunkRouter, recording,
                                          handedOver = m_handedOverChunks](const AudioChunk& chunk) {
            router->handleCompletedChunk(chunk, recording);
            // Counted once the transcription holds it.
            if (!chunk.isEager)
                ++*handedOver;
        };
        // The service reports only a recording it had to end (its last device gone):
        // the recording stops here as if asked to, and the error stays for the window.
        service.errorCallback = [this](const Error& failure) {
            // Outside a running recording there is nothing to end; a start that fails is reported
            // through its outcome below.
            if (!isRecording())
                return;
            if (const auto seconds = m_clock.seconds())
                recordingDuration = *seconds;
            endRecording(m_recordingService->recordingFolderURL(), failure);
        };
        // Moved into the member before the start because errorCallback reads m_recordingService.
        // The object itself does not move, so `service` remains valid.
        m_recordingService = std::move(made).value();
        outcome = m_recordingService->startRecording();
    } else {
        outcome = made.error();
    }
    m_isStartingRecording = false;
    if (!outcome)
        recordingLog().error("The recording could not start: %s", qUtf8Printable(outcome.error().description));
    if (outcome) {
        isRecording = true;
        // A resume counts on from whatever recordingDuration holds now. endRecording() sets it to
        // 0, so a caller resuming a stopped meeting has to put the earlier length back first.
        m_clock.start(isResuming ? recordingDuration() : 0.0);
        error = std::nullopt;
    }
    if (completion)
        completion(outcome);
}

void RecordingManager::pauseRecording() {
    if (!isRecording() || isPaused())
        return;
    // The recorder is not stopped by a pause, only its microphone is muted, so chunks can still
    // close and be transcribed meanwhile.
    if (m_recordingService)
        m_recordingService->setMicrophoneMuted(true);
    isPaused = true;
    m_clock.pause();
}

void RecordingManager::resumeRecording() {
    if (!isRecording() || !isPaused())
        return;
    if (m_recordingService)
        m_recordingService->setMicrophoneMuted(false);
    isPaused = false;
    // The paused interval does not count.
    m_clock.start(m_clock.seconds() ? recordingDuration() : 0.0);
}

void RecordingManager::stopRecording(std::function<void()> completion) {
    // The last tick may be most of a second old, so subscribers get the clock's current value
    // before endRecording() sets the duration back to 0.
    if (const auto seconds = m_clock.seconds())
        recordingDuration = *seconds;
    // Without a recorder the ending still runs, with no folder, so recordingFinished hears of this
    // stop as well.
    endRecording(m_recordingService ? m_recordingService->stopRecording() : std::nullopt, std::nullopt);
    if (completion)
        completion();
}

// The common ending of a requested stop and of a recording lost with its device. The recorder is
// kept, so its last chunks can still be asked about.
void RecordingManager::endRecording(const std::optional<QUrl>& folder, const std::optional<Error>& failure) {
    m_clock.stop();
    isRecording = false;
    isPaused = false;
    recordingDuration = 0.0;
    // Assigned even when there is no failure, so an ordinary stop clears an earlier error.
    error = failure;
    const bool exists = folder && QFileInfo(folder->toLocalFile()).isDir();
    // Called last, when the state already reads as stopped, so the handler may begin another
    // recording. A folder that is not on disk is passed on as none.
    if (recordingFinished)
        recordingFinished(exists ? folder : std::nullopt);
}

void RecordingManager::handleTranscriptionResult(const TranscriptionResult& result) {
    emit resultArrived(result);
    // An earlier meeting's result is that meeting's, whatever runs now; one
    // that names no recording is the current meeting's.
    if (!result.recording.isEmpty() && !m_meetingRecordings.contains(result.recording))
        return;
    // An empty optional means the result is not to be taken: the list and the summary stay as they
    // are.
    auto kept = TranscriptMerge::withoutReplaced(transcriptions(), result);
    if (!kept)
        return;
    // Two changes, as subscribers know them: the replaced entries leave, then the
    // result arrives. The meeting session writes its texts anew only for what
    // changed, so the first (usually an unchanged list) costs it nothing.
    transcriptions = *kept;
    kept->append(result);
    transcriptions = std::move(*kept);
    if (result.isPartial)
        updateLatestSummary();
}

void RecordingManager::updateLatestSummary() {
    // The list is read when the posted turn runs, so results that arrive before it are included in
    // the summary.
    MainThread::post(this, [this] { latestSummary = TranscriptMerge::summary(transcriptions()); });
}

// The local model: whether the selected one is ready, and the library's set
// and downloads as the selection sees them.

bool RecordingManager::selectedModelReady() const {
    // Dereferences the service unchecked, so callers test get() first. The model names are
    // compared because the service can be ready with a model other than the selected one.
    const auto& service = *m_transcription.get();
    return service.whisperKitModelSize() == whisperKitModelSize() && service.modelLoaded() &&
           !service.isLoadingModel();
}

void RecordingManager::refreshModelStatus() {
    auto* service = m_transcription.get();
    if (!service || !isLocalMethod())
        return;
    const bool whisper = transcriptionMethod() == TranscriptionMethod::whisperKit;
    const bool ready = whisper ? selectedModelReady()
                               : service->fluidModelLoaded() && !service->isLoadingFluidModel();
    // The method is captured along with the answer, so the answer is handled as the kind of model
    // it was asked about.
    MainThread::post(this, [this, ready, whisper] { modelStatusAnswer(ready, whisper); });
}

// An answer of not ready changes no flag. Polling goes on every 2 s only while the loading flag is
// set, so a load that has failed ends it.
void RecordingManager::modelStatusAnswer(bool ready, bool whisper) {
    if (ready) {
        transcriptionModelLoaded = true;
        isTranscriptionModelLoading = false;
        if (whisper)
            m_modelLibrary.markDownloaded(whisperKitModelSize());
    } else if (isTranscriptionModelLoading()) {
        // One call keeps polling while the model loads.
        QTimer::singleShot(2000, this, [this] { refreshModelStatus(); });
    }
}

void RecordingManager::loadDownloadedModels() {
    m_modelLibrary.load();
}

void RecordingManager::saveDownloadedModels() {
    m_modelLibrary.save();
}

void RecordingManager::handleModelStateChange(RecognizerModelState state) {
    m_transcription.handleModelState(state);
}

void RecordingManager::refreshDownloadedModels() {
    // The service test has to come first, since selectedModelReady() needs one. The library is
    // told of a loaded model only when that is the selected one.
    m_modelLibrary.refresh(
        m_transcription.get() && selectedModelReady() ? std::optional(whisperKitModelSize()) : std::nullopt);
}

void RecordingManager::downloadWhisperKitModel(std::optional<QString> model) {
    const QString id = model.value_or(whisperKitModelSize());
    m_modelLibrary.download(id);
    // Only the selected model's download counts as loading; another model can be fetched without
    // affecting the flags of the one in use.
    if (id == whisperKitModelSize())
        isTranscriptionModelLoading = true;
}

void RecordingManager::downloadFinished(const QString& id) {
    if (id != whisperKitModelSize())
        return;
    isTranscriptionModelLoading = false;
    transcriptionModelLoaded = true;
    // The service is made anew now that the model has been downloaded, and the router is pointed
    // at it.
    configureTranscriptionServices();
}

void RecordingManager::loadLocalModelNow() {
    // Calls the service directly: this class's own setTranscriptionMethod() returns early for the
    // method already selected, and configureTranscriptionServices() would replace the service
    // under a running recording.
    if (auto* service = m_transcription.get(); service && isLocalMethod() && !localEngineReady())
        service->setTranscriptionMethod(transcriptionMethod());
}

void RecordingManager::modelLoadedChanged(bool loaded) {
    // Only as it turns true (every result of a local model sets it again),
    // and posted: it turns true for a moment before a download's model is
    // loaded; the engine itself says whether it is ready.
    if (loaded && !transcriptionModelLoaded())
        MainThread::post(this, [this] {
            // Checked again because the flag may have turned back, or the method changed, between
            // the post and this turn.
            if (!transcriptionModelLoaded() || !localEngineReady())
                return;
            if (isRecording())
                retryUnansweredChunks();
            emit localModelReady();
        });
}

bool RecordingManager::localEngineReady() const {
    const auto* service = m_transcription.get();
    if (!service || !isLocalMethod())
        return false;
    return transcriptionMethod() == TranscriptionMethod::whisperKit ? selectedModelReady()
                                                                    : service->fluidModelLoaded();
}

void RecordingManager::retryUnansweredChunks() {
    for (const QString& recording : m_meetingRecordings) {
        // take() empties the recording's set before the hand-over, so a chunk that fails again is
        // put back by settle() and waits for the next load instead of being sent twice in this
        // one.
        for (const qint64 index : m_unanswered.take(recording)) {
            const auto entry = m_ledger.entry(recording, index);
            // Without a ledger entry there is nothing to rebuild the chunk from, so the index is
            // dropped.
            if (!entry)
                continue;
            // The original index goes along, so the answer settles the same ledger entry.
            m_transcription.get()->transcribeChunk(
                entry->chunk(recording), index,
                {recording, [manager = QPointer<RecordingManager>(this), recording, index](bool answered) {
                     if (manager)
                         manager->settle(recording, index, answered);
                 }});
        }
    }
}

void RecordingManager::downloadFailed(const QString& id, const Error& failure) {
    if (id != whisperKitModelSize())
        return;
    // Clearing the flag also releases the recoveries waiting in m_recoveries, so a failed download
    // does not hold them back for good.
    isTranscriptionModelLoading = false;
    error = failure;
}
