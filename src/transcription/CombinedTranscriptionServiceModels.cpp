// The on-device engines of CombinedTranscriptionService: loading their models
// and starting one file on them.
#include "CombinedTranscriptionService.h"

#include "OnDeviceTranscription.h"

#include "platform/Log.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFileInfo>

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("CombinedTranscriptionService"));
    return instance;
}

} // namespace

// True only once an install has stored the recognizer, so a load still under way reads as not
// ready. The answer can be out of date as soon as the lock is released, which is why
// transcribeFile tests the flags again itself.
bool CombinedTranscriptionService::engineReady(Engine engine) const {
    std::lock_guard lock(m_mutex);
    return engine == Engine::whisper ? m_modelLoaded : m_fluidModelLoaded;
}

void CombinedTranscriptionService::loadModel(Engine engine) {
    if (engine == Engine::whisper)
        loadWhisperModel();
    else
        loadFluidModel();
}

// Testing the flags and claiming the load happen under one lock, so of two calls at the same time
// only one goes on. A call while the model is loaded or loading does nothing.
void CombinedTranscriptionService::loadWhisperModel() {
    QString id;
    {
        std::lock_guard lock(m_mutex);
        if (m_modelLoaded || m_isLoadingModel)
            return;
        m_isLoadingModel = true;
        // Copied together with the claim: installWhisperRecognizer compares this id with the
        // selection of that later moment to notice a change.
        id = m_whisperKitModelSize;
    }
    onMain([](CombinedTranscriptionService& service) { service.modelState = RecognizerModelState::loading; });

    // A model already on disk is loaded from its folder; otherwise the recognizer fetches it by id.
    WhisperRecognizerConfig config;
    if (modelFolder) {
        config.modelFolder = *modelFolder;
    } else {
        // The encoder is what marks a folder as a usable model. For the id "whisper-base" the test
        // is for whisper-base/AudioEncoder.mlmodelc under the model folder; a whisper-base folder
        // without it still goes the fetch-by-id way.
        const QString candidate = QDir(m_recognizers.whisperModelFolder()).filePath(id);
        if (QFileInfo::exists(QDir(candidate).filePath(QStringLiteral("AudioEncoder.mlmodelc"))))
            config.modelFolder = candidate;
        else
            config.model = id;
    }
    // The callback holds the service weakly, so a load does not keep it alive, and a result that
    // comes after its end is dropped in the posted turn.
    m_recognizers.createWhisperRecognizer(
        config, [weak = weak_from_this(), id](Result<std::shared_ptr<WhisperRecognizer>> result) {
            MainThread::post([weak, id, result] {
                if (auto service = weak.lock())
                    service->installWhisperRecognizer(id, result);
            });
        });
}

void CombinedTranscriptionService::installWhisperRecognizer(
    const QString& id, const Result<std::shared_ptr<WhisperRecognizer>>& result) {
    {
        // One lock covers the id check and the flags, so the selection cannot change between them.
        // It is released before modelState is published and the error reported.
        std::lock_guard lock(m_mutex);
        // The model was changed while this one loaded: the newer choice's load owns the flags.
        if (id != m_whisperKitModelSize) {
            log().info("Dropped the load of Whisper model %s, no longer selected", qUtf8Printable(id));
            return;
        }
        m_isLoadingModel = false;
        if (result) {
            // Set under the same lock as the flag, so whoever sees m_modelLoaded also finds the
            // pipeline.
            whisperPipeline = result.value();
            m_modelLoaded = true;
        }
    }
    if (!result) {
        modelState = RecognizerModelState::unloaded;
        reportError(TranscriptionError::apiError(QStringLiteral("Failed to load model: ") +
                                                 result.error().description));
        return;
    }
    // The recognizer's own state is published here, not a fixed loaded, while the Parakeet install
    // publishes loaded itself.
    modelState = result.value()->modelState();
}

// Three steps run one after the other: download, load, create. An error in any of them ends in
// failFluidLoad, and m_isLoadingFluidModel stays set until that or the install runs, so a second
// call in between returns at once.
void CombinedTranscriptionService::loadFluidModel() {
    {
        std::lock_guard lock(m_mutex);
        if (m_fluidModelLoaded || m_isLoadingFluidModel)
            return;
        m_isLoadingFluidModel = true;
    }
    onMain([](CombinedTranscriptionService& service) { service.modelState = RecognizerModelState::loading; });

    const auto weak = weak_from_this();
    const auto fail = [weak](const Error& error) {
        MainThread::post([weak, error] {
            if (auto service = weak.lock())
                service->failFluidLoad(error);
        });
    };
    // The later steps reach the recognizers through this reference and not through the service, so
    // that object has to live until the last step has run, even if the service is gone by then.
    SpeechRecognizers& recognizers = m_recognizers;
    recognizers.downloadParakeetModels(false, [weak, fail, &recognizers](Result<QString> folder) {
        if (!folder)
            return fail(folder.error());
        recognizers.loadParakeetModels(
            folder.value(), [weak, fail, &recognizers](Result<ParakeetModels> models) {
                if (!models)
                    return fail(models.error());
                recognizers.createParakeetRecognizer(
                    models.value(),
                    [weak, models = models.value()](Result<std::shared_ptr<ParakeetRecognizer>> recognizer) {
                        // Success and failure of the last step both go to installFluidRecognizer,
                        // which sorts them out on the main thread.
                        MainThread::post([weak, models, recognizer] {
                            if (auto service = weak.lock())
                                service->installFluidRecognizer(models, recognizer);
                        });
                    });
            });
    });
}

void CombinedTranscriptionService::installFluidRecognizer(
    const ParakeetModels& models, const Result<std::shared_ptr<ParakeetRecognizer>>& result) {
    if (!result)
        return failFluidLoad(result.error());
    {
        // Unlike the Whisper install there is no id to compare, as this load was started without
        // one.
        std::lock_guard lock(m_mutex);
        fluidModels = models;
        fluidAsrManager = result.value();
        m_fluidModelLoaded = true;
        m_isLoadingFluidModel = false;
    }
    modelState = RecognizerModelState::loaded;
}

void CombinedTranscriptionService::failFluidLoad(const Error& error) {
    {
        std::lock_guard lock(m_mutex);
        // Only the loading flag is cleared, which lets a later loadModel try again. That is done
        // before the error is reported, so a new attempt made from there is not turned away.
        m_isLoadingFluidModel = false;
    }
    modelState = RecognizerModelState::unloaded;
    reportError(
        TranscriptionError::apiError(QStringLiteral("Failed to load Parakeet model: ") + error.description));
}

// Returns false when the engine asked for has no loaded model; the completion is then dropped
// without being called, and the caller has to deal with the file itself.
bool CombinedTranscriptionService::transcribeFile(Engine engine, const QUrl& file, const QString& source,
                                                  EngineCompletion completion) {
    std::shared_ptr<WhisperRecognizer> whisper;
    std::shared_ptr<ParakeetRecognizer> parakeet;
    {
        // The shared pointer is copied under the lock and the engine started after it, so the
        // recognizer outlives a change of the member and the mutex is not held during the start.
        std::lock_guard lock(m_mutex);
        if (engine == Engine::whisper && m_modelLoaded)
            whisper = whisperPipeline;
        if (engine == Engine::parakeet && m_fluidModelLoaded)
            parakeet = fluidAsrManager;
    }
    const auto timeout = m_collaborators.recognizerTimeout;
    // Worked out before the moves below, which may leave both pointers empty.
    const bool started = whisper || parakeet;
    if (whisper)
        OnDeviceTranscription::transcribeWithWhisper(file, std::move(whisper), timeout,
                                                     std::move(completion));
    else if (parakeet)
        OnDeviceTranscription::transcribeWithParakeet(file, source, std::move(parakeet), timeout,
                                                      std::move(completion));
    return started;
}
