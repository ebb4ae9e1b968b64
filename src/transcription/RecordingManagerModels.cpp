// The local-model side of RecordingManager: whether the selected model is ready,
// and the library's set and downloads as the selection sees them.

#include "RecordingManager.h"

#include "CombinedTranscriptionService.h"

#include "platform/MainThread.h"

#include <QTimer>

// A loaded model of another size does not count, because the service may still hold the size
// chosen before. The service pointer is dereferenced unchecked, so callers must first make sure
// that m_transcription.get() is not null.
bool RecordingManager::selectedModelReady() const {
    const auto& service = *m_transcription.get();
    return service.whisperKitModelSize() == whisperKitModelSize() && service.modelLoaded() &&
           !service.isLoadingModel();
}

// Reads the state now and posts it, so modelStatusAnswer() runs on a later turn with the values
// seen here. Without a service, or with a method that is not local, nothing is posted, which also
// ends any polling.
void RecordingManager::refreshModelStatus() {
    auto* service = m_transcription.get();
    if (!service || !isLocalMethod())
        return;
    const bool whisper = transcriptionMethod() == TranscriptionMethod::whisperKit;
    const bool ready = whisper ? selectedModelReady()
                               : service->fluidModelLoaded() && !service->isLoadingFluidModel();
    MainThread::post(this, [this, ready, whisper] { modelStatusAnswer(ready, whisper); });
}

void RecordingManager::modelStatusAnswer(bool ready, bool whisper) {
    // Polling stops here, since no new timer is started. When not ready, it goes on only while
    // isTranscriptionModelLoading is set.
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
    // The null test must come first, as selectedModelReady() needs a service. Without a ready
    // model the library gets no size.
    m_modelLibrary.refresh(
        m_transcription.get() && selectedModelReady() ? std::optional(whisperKitModelSize()) : std::nullopt);
}

void RecordingManager::downloadWhisperKitModel(std::optional<QString> model) {
    const QString id = model.value_or(whisperKitModelSize());
    m_modelLibrary.download(id);
    // Only the selected model drives the loading flag; any other size downloads without touching
    // it.
    if (id == whisperKitModelSize())
        isTranscriptionModelLoading = true;
}

void RecordingManager::downloadFinished(const QString& id) {
    // The selection may have changed during the download, and then the flags belong to another
    // model.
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
