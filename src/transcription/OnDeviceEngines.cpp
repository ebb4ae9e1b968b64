/*
 * Loads the Whisper and Parakeet recognizers, keeps them, and hands files to whichever is asked
 * for. A load passes a guard under m_mutex (loaded, loading or waiting out a failure), raises its
 * loading flag, asks SpeechRecognizers, and comes back through a post to the main thread, where
 * installWhisper, installParakeet or failParakeet settles the flags. A failure either lengthens
 * the wait before the next load or, when loadNow was called meanwhile, starts the load again at
 * once. The mutex is not recursive, so events are reported and loads restarted after it is
 * released.
 */
#include "OnDeviceEngines.h"

#include "OnDeviceTranscription.h"

#include "platform/Log.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

const Log& onDeviceLog() {
    static const Log instance(QStringLiteral("CombinedTranscriptionService"));
    return instance;
}

// A model that fails to load is told so, with what to do; the engine's reason
// names files and parsers and goes to the log.
const QString whisperNotLoaded = QStringLiteral(
    "The Whisper model is on this computer but could not be loaded; its files may be damaged. Download it again, "
    "or choose another model.");
const QString parakeetNotLoaded = QStringLiteral(
    "The Parakeet model is on this computer but could not be loaded. Try again; if it keeps failing, choose "
    "another engine.");

} // namespace

// The constructor is private, out of reach of std::make_shared, hence the plain new. A shared_ptr
// must own the object before any load, since the answers find it through weak_from_this().
std::shared_ptr<OnDeviceEngines> OnDeviceEngines::create(SpeechRecognizers& recognizers,
                                                         const QString& whisperModel,
                                                         std::optional<QString> modelFolder,
                                                         std::chrono::milliseconds recognizerTimeout,
                                                         Events events, Clock now) {
    return std::shared_ptr<OnDeviceEngines>(new OnDeviceEngines(recognizers, whisperModel, std::move(modelFolder),
                                                                recognizerTimeout, std::move(events),
                                                                std::move(now)));
}

OnDeviceEngines::OnDeviceEngines(SpeechRecognizers& recognizers, const QString& whisperModel,
                                 std::optional<QString> modelFolder,
                                 std::chrono::milliseconds recognizerTimeout, Events events, Clock now)
    : m_recognizers(recognizers), m_modelFolder(std::move(modelFolder)),
      m_recognizerTimeout(recognizerTimeout), m_events(std::move(events)), m_now(std::move(now)),
      m_whisperModel(whisperModel) {}

// Doubles the wait up to the cap: failures in a row wait 2, 4, 8, 16, 32 and then 60 s, since 64
// exceeds longestRetryDelay. A zero delay marks the first failure, which is why reset() puts it
// back to zero.
void OnDeviceEngines::Backoff::failed(std::chrono::steady_clock::time_point now) {
    delay = delay.count() == 0 ? firstRetryDelay : std::min(delay * 2, longestRetryDelay);
    retryAt = now + delay;
}

bool OnDeviceEngines::ready(Engine engine) const {
    std::lock_guard lock(m_mutex);
    return engine == Engine::whisper ? m_whisperLoaded : m_parakeetLoaded;
}

void OnDeviceEngines::load(Engine engine) {
    if (engine == Engine::whisper)
        loadWhisper();
    else
        loadParakeet();
}

// Clears the wait first, so that the guard in the load lets this request through. If a load is
// already running, that guard turns the request away, and the asked-again flag makes the running
// load's failure start another one.
void OnDeviceEngines::loadNow(Engine engine) {
    {
        std::lock_guard lock(m_mutex);
        const bool whisper = engine == Engine::whisper;
        (whisper ? m_whisperBackoff : m_parakeetBackoff).reset();
        // A load that started before what the user mended may still fail.
        (whisper ? m_whisperAskedAgain : m_parakeetAskedAgain) = whisper ? m_isLoadingWhisper : m_isLoadingParakeet;
    }
    load(engine);
}

bool OnDeviceEngines::selectWhisperModel(const QString& id) {
    std::lock_guard lock(m_mutex);
    // Choosing the same model again keeps the loaded recognizer and any wait after a failure.
    if (id == m_whisperModel)
        return false;
    m_whisperModel = id;
    m_whisperLoaded = false;
    // Lowered although the earlier id's load may still be running: otherwise the new model could
    // not start loading until that one ended. installWhisper recognizes the late answer by its id
    // and drops it.
    m_isLoadingWhisper = false;
    m_whisperAskedAgain = false;
    m_whisperBackoff.reset();
    whisperPipeline.reset();
    return true;
}

void OnDeviceEngines::loadWhisper() {
    QString id;
    WhisperRecognizerConfig config;
    {
        // The checks and the raising of the flag share one hold of the lock, so two threads asking
        // at once cannot both start a load. m_now runs under the lock too, so the clock must not
        // call back into this object.
        std::lock_guard lock(m_mutex);
        if (m_whisperLoaded || m_isLoadingWhisper || m_whisperBackoff.waits(m_now()))
            return;
        id = m_whisperModel;
        // A model on disk loads from its folder. One that is not stays unloaded:
        // it is fetched only when the user asks (its download in the settings),
        // never by choosing the engine or the model, hundreds of megabytes unasked.
        config.modelFolder = m_modelFolder ? m_modelFolder : downloadedWhisperFolder(id);
        // Stays false when there is no folder. No wait is set either, so the next load() looks on
        // disk again and finds a model downloaded in the meantime.
        m_isLoadingWhisper = config.modelFolder.has_value();
    }
    if (!config.modelFolder) {
        onDeviceLog().info("Whisper model %s is not downloaded: not loaded", qUtf8Printable(id));
        onMain(
            [](OnDeviceEngines& engines) { engines.m_events.stateChanged(RecognizerModelState::unloaded); });
        return;
    }
    // Posted before the recognizer is asked, so that the loading state is queued ahead of the
    // answer, which is posted in its turn.
    onMain([](OnDeviceEngines& engines) { engines.m_events.stateChanged(RecognizerModelState::loading); });
    m_recognizers.createWhisperRecognizer(
        config, [weak = weak_from_this(), id](Result<std::shared_ptr<WhisperRecognizer>> result) {
            // The flags and events are settled on the main thread, whichever thread the answer
            // comes on. The id travels along to tell whether the model is still the selected one.
            MainThread::post([weak, id, result] {
                if (auto engines = weak.lock())
                    engines->installWhisper(id, result);
            });
        });
}

std::optional<QString> OnDeviceEngines::downloadedWhisperFolder(const QString& id) const {
    // A folder named after the id is not enough: it must contain the audio encoder. The other
    // contents are not checked here, so a damaged model is found out when it loads.
    const QString candidate = QDir(m_recognizers.whisperModelFolder()).filePath(id);
    if (QFileInfo::exists(QDir(candidate).filePath(QStringLiteral("AudioEncoder.mlmodelc"))))
        return candidate;
    return std::nullopt;
}

// Main thread only. Settles the flags under the lock, then restarts the load or reports the
// outcome with the lock released.
void OnDeviceEngines::installWhisper(const QString& id,
                                     const Result<std::shared_ptr<WhisperRecognizer>>& result) {
    bool askedAgain = false;
    {
        std::lock_guard lock(m_mutex);
        // The model was changed while this one loaded: the newer choice's load owns the flags.
        if (id != m_whisperModel) {
            onDeviceLog().info("Dropped the load of Whisper model %s, no longer selected", qUtf8Printable(id));
            return;
        }
        m_isLoadingWhisper = false;
        if (result) {
            // The pipeline and its flag change together under the lock, so transcribeFile cannot
            // see a loaded model without its recognizer.
            whisperPipeline = result.value();
            m_whisperLoaded = true;
            m_whisperAskedAgain = false;
            m_whisperBackoff.reset();
        } else if (!std::exchange(m_whisperAskedAgain, false)) {
            // Nobody asked again during the load, so the next load() has to wait. The exchange in
            // the condition clears the request either way, so one request buys one more load.
            m_whisperBackoff.failed(m_now());
        } else {
            askedAgain = true;
        }
    }
    // The loading flag is down and no new wait was set, so the guard in loadWhisper lets this
    // through. Returning before the events means listeners hear the outcome of the second load
    // instead.
    if (askedAgain)
        return loadWhisper();
    if (!result) {
        // The user is told in plain words; the engine's own reason is kept here.
        onDeviceLog().info("The Whisper model could not be loaded: %s", qUtf8Printable(result.error().description));
        m_events.stateChanged(RecognizerModelState::unloaded);
        m_events.loadFailed(TranscriptionError::apiError(whisperNotLoaded));
        return;
    }
    // Passes on the state the recognizer itself gives, where installParakeet reports a fixed
    // "loaded".
    m_events.stateChanged(result.value()->modelState());
}

void OnDeviceEngines::loadParakeet() {
    {
        std::lock_guard lock(m_mutex);
        if (m_parakeetLoaded || m_isLoadingParakeet || m_parakeetBackoff.waits(m_now()))
            return;
        // Raised without looking on disk, unlike for Whisper: fetching the models is the first
        // step of this load, so the flag covers the download as well.
        m_isLoadingParakeet = true;
    }
    onMain([](OnDeviceEngines& engines) { engines.m_events.stateChanged(RecognizerModelState::loading); });

    const auto weak = weak_from_this();
    // Shared by the first two steps below; `downloading` records which of them failed, as that
    // decides the user's message.
    const auto fail = [weak](const Error& error, bool downloading) {
        MainThread::post([weak, error, downloading] {
            if (auto engines = weak.lock())
                engines->failParakeet(error, downloading);
        });
    };
    // The callbacks capture this reference instead of `this`, since the engines may be gone when a
    // step answers. The recognizers must therefore outlive the whole chain.
    SpeechRecognizers& recognizers = m_recognizers;
    // Three steps, each started by the success of the one before: download, load, create. Dropping
    // the engines does not stop the chain; its last post then finds nothing to install into.
    recognizers.downloadParakeetModels(false, [weak, fail, &recognizers](Result<QString> folder) {
        if (!folder)
            return fail(folder.error(), true);
        recognizers.loadParakeetModels(
            folder.value(), [weak, fail, &recognizers](Result<ParakeetModels> models) {
                if (!models)
                    return fail(models.error(), false);
                recognizers.createParakeetRecognizer(
                    models.value(),
                    [weak, models = models.value()](Result<std::shared_ptr<ParakeetRecognizer>> recognizer) {
                        // A failed creation is posted as well, and installParakeet passes it on to
                        // failParakeet.
                        MainThread::post([weak, models, recognizer] {
                            if (auto engines = weak.lock())
                                engines->installParakeet(models, recognizer);
                        });
                    });
            });
    });
}

void OnDeviceEngines::installParakeet(const ParakeetModels& models,
                                      const Result<std::shared_ptr<ParakeetRecognizer>>& result) {
    // Checked before the lock is taken, because failParakeet locks the same mutex.
    if (!result)
        return failParakeet(result.error(), false);
    {
        std::lock_guard lock(m_mutex);
        fluidModels = models;
        fluidAsrManager = result.value();
        m_parakeetLoaded = true;
        m_isLoadingParakeet = false;
        m_parakeetAskedAgain = false;
        m_parakeetBackoff.reset();
    }
    m_events.stateChanged(RecognizerModelState::loaded);
}

// Main thread only. Ends a failed load from any of the three steps, and sets a wait unless the
// user asked again while it ran.
void OnDeviceEngines::failParakeet(const Error& error, bool downloading) {
    bool askedAgain = false;
    {
        std::lock_guard lock(m_mutex);
        m_isLoadingParakeet = false;
        askedAgain = std::exchange(m_parakeetAskedAgain, false);
        if (!askedAgain)
            m_parakeetBackoff.failed(m_now());
    }
    // Logged before the restart, so the reason is kept even when the user is not told of this
    // failure.
    onDeviceLog().info("The Parakeet model could not be %s: %s", downloading ? "downloaded" : "loaded",
                       qUtf8Printable(error.description));
    // Starts over from the download step, without reporting the failure to the listeners.
    if (askedAgain)
        return loadParakeet();
    m_events.stateChanged(RecognizerModelState::unloaded);
    // A download's failure is said for the user already (SpeechRecognizers).
    m_events.loadFailed(TranscriptionError::apiError(downloading ? error.description : parakeetNotLoaded));
}

// Copies the recognizer's pointer under the lock and starts the work outside it, so a model change
// during the start cannot destroy the recognizer. On false the completion has been neither called
// nor moved from, and the caller has to answer the chunk some other way.
bool OnDeviceEngines::transcribeFile(Engine engine, const QUrl& file, const QString& source,
                                     EngineCompletion completion) {
    std::shared_ptr<WhisperRecognizer> whisper;
    std::shared_ptr<ParakeetRecognizer> parakeet;
    {
        std::lock_guard lock(m_mutex);
        if (engine == Engine::whisper && m_whisperLoaded)
            whisper = whisperPipeline;
        if (engine == Engine::parakeet && m_parakeetLoaded)
            parakeet = fluidAsrManager;
    }
    // Taken before the pointers are moved into the calls below, which leaves them empty.
    const bool started = whisper || parakeet;
    if (whisper)
        OnDeviceTranscription::transcribeWithWhisper(file, std::move(whisper), m_recognizerTimeout,
                                                     std::move(completion));
    else if (parakeet)
        OnDeviceTranscription::transcribeWithParakeet(file, source, std::move(parakeet), m_recognizerTimeout,
                                                      std::move(completion));
    return started;
}

// Holds the engines weakly, so work still queued when they are dropped is skipped.
void OnDeviceEngines::onMain(std::function<void(OnDeviceEngines&)> work) {
    MainThread::post([weak = weak_from_this(), work = std::move(work)] {
        if (auto engines = weak.lock())
            work(*engines);
    });
}

// Like the readers below, gives a snapshot taken under the lock. Two calls in a row may fall on
// either side of a change, so a decision needing both values must take the lock once.
QString OnDeviceEngines::whisperModel() const {
    std::lock_guard lock(m_mutex);
    return m_whisperModel;
}

bool OnDeviceEngines::whisperLoaded() const {
    std::lock_guard lock(m_mutex);
    return m_whisperLoaded;
}

bool OnDeviceEngines::isLoadingWhisper() const {
    std::lock_guard lock(m_mutex);
    return m_isLoadingWhisper;
}

bool OnDeviceEngines::parakeetLoaded() const {
    std::lock_guard lock(m_mutex);
    return m_parakeetLoaded;
}

bool OnDeviceEngines::isLoadingParakeet() const {
    std::lock_guard lock(m_mutex);
    return m_isLoadingParakeet;
}
