// The local-model side of RecordingManager: the model state the transcription
// service reports, and the library's set and downloads as the selection sees them.

#include "RecordingManager.h"

#include "CombinedTranscriptionService.h"

#include "platform/MainThread.h"

#include <QTimer>

RecordingManager::ModelState RecordingManager::modelState(RecognizerModelState state) {
    switch (state) {
    case RecognizerModelState::unloading:
        return ModelState::unloading;
    case RecognizerModelState::unloaded:
        return ModelState::unloaded;
    case RecognizerModelState::loading:
        return ModelState::loading;
    case RecognizerModelState::loaded:
        return ModelState::loaded;
    case RecognizerModelState::prewarming:
        return ModelState::prewarming;
    case RecognizerModelState::prewarmed:
        return ModelState::prewarmed;
    case RecognizerModelState::downloading:
        return ModelState::downloading;
    case RecognizerModelState::downloaded:
        return ModelState::downloaded;
    }
    return ModelState::unloaded;
}

void RecordingManager::handleModelStateChange(RecognizerModelState state) {
    const ModelState mapped = modelState(state);
    whisperKitModelState = mapped;
    switch (mapped) {
    case ModelState::unloaded:
    case ModelState::unloading:
        transcriptionModelLoaded = false;
        isTranscriptionModelLoading = false;
        break;
    // A downloaded model still counts as loading until it is loaded.
    case ModelState::loading:
    case ModelState::prewarming:
    case ModelState::downloading:
    case ModelState::downloaded:
        isTranscriptionModelLoading = true;
        transcriptionModelLoaded = false;
        break;
    case ModelState::loaded:
    case ModelState::prewarmed:
        transcriptionModelLoaded = true;
        isTranscriptionModelLoading = false;
        break;
    }
}

bool RecordingManager::selectedModelReady() const {
    const auto& service = *m_transcriptionService;
    return service.whisperKitModelSize() == whisperKitModelSize() && service.modelLoaded() &&
           !service.isLoadingModel();
}

void RecordingManager::refreshModelStatus() {
    if (!m_transcriptionService || !isLocalMethod())
        return;
    const bool whisper = transcriptionMethod() == TranscriptionMethod::whisperKit;
    const bool ready = whisper ? selectedModelReady()
                               : m_transcriptionService->fluidModelLoaded() &&
                                     !m_transcriptionService->isLoadingFluidModel();
    MainThread::post(this, [this, ready, whisper] { modelStatusAnswer(ready, whisper); });
}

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

void RecordingManager::refreshDownloadedModels() {
    m_modelLibrary.refresh(
        m_transcriptionService && selectedModelReady() ? std::optional(whisperKitModelSize()) : std::nullopt);
}

void RecordingManager::downloadWhisperKitModel(std::optional<QString> model) {
    const QString id = model.value_or(whisperKitModelSize());
    m_modelLibrary.download(id);
    if (id == whisperKitModelSize())
        isTranscriptionModelLoading = true;
}

void RecordingManager::downloadFinished(const QString& id) {
    if (id != whisperKitModelSize())
        return;
    isTranscriptionModelLoading = false;
    transcriptionModelLoaded = true;
    configureTranscriptionServices();
}

void RecordingManager::downloadFailed(const QString& id, const Error& failure) {
    if (id != whisperKitModelSize())
        return;
    isTranscriptionModelLoading = false;
    error = failure;
}
