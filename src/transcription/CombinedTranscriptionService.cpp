#include "CombinedTranscriptionService.h"

#include "OpenAITranscriptionClient.h"

#include "platform/SerialQueue.h"

std::shared_ptr<CombinedTranscriptionService>
CombinedTranscriptionService::create(ResultCallback resultCallback, ErrorCallback errorCallback,
                                     TranscriptionMethod method, const QString& whisperKitModelSize,
                                     std::optional<QString> modelFolder, Collaborators collaborators) {
    return std::shared_ptr<CombinedTranscriptionService>(new CombinedTranscriptionService(
        std::move(resultCallback), std::move(errorCallback), method, whisperKitModelSize,
        std::move(modelFolder), std::move(collaborators)));
}

CombinedTranscriptionService::CombinedTranscriptionService(
    ResultCallback resultCallback, ErrorCallback errorCallback, TranscriptionMethod method,
    const QString& whisperKitModelSize, std::optional<QString> modelFolder, Collaborators collaborators)
    : transcriptionCompletedCallback(std::move(resultCallback)),
      transcriptionErrorCallback(std::move(errorCallback)), m_collaborators(std::move(collaborators)),
      m_recognizers(m_collaborators.recognizers ? *m_collaborators.recognizers : SpeechRecognizers::shared()),
      m_keySource(m_collaborators.keySource ? *m_collaborators.keySource : OpenAIKeySource::shared()),
      modelFolder(std::move(modelFolder)), m_transcriptionMethod(method),
      m_whisperKitModelSize(whisperKitModelSize),
      transcriptionQueue(std::make_unique<SerialQueue>("com.brindlequorum.transcriptionQueue")) {}

CombinedTranscriptionService::~CombinedTranscriptionService() = default;

void CombinedTranscriptionService::transcribeChunk(const AudioChunk&, qint64) {}
void CombinedTranscriptionService::setTranscriptionMethod(TranscriptionMethod method) {
    std::lock_guard lock(m_mutex);
    m_transcriptionMethod = method;
}
void CombinedTranscriptionService::setWhisperKitModelSize(const QString& id) {
    std::lock_guard lock(m_mutex);
    m_whisperKitModelSize = id;
}
void CombinedTranscriptionService::resetPreviousTranscripts() {}

TranscriptionMethod CombinedTranscriptionService::transcriptionMethod() const {
    std::lock_guard lock(m_mutex);
    return m_transcriptionMethod;
}
QString CombinedTranscriptionService::whisperKitModelSize() const {
    std::lock_guard lock(m_mutex);
    return m_whisperKitModelSize;
}
bool CombinedTranscriptionService::modelLoaded() const {
    std::lock_guard lock(m_mutex);
    return m_modelLoaded;
}
bool CombinedTranscriptionService::isLoadingModel() const {
    std::lock_guard lock(m_mutex);
    return m_isLoadingModel;
}
bool CombinedTranscriptionService::fluidModelLoaded() const {
    std::lock_guard lock(m_mutex);
    return m_fluidModelLoaded;
}
bool CombinedTranscriptionService::isLoadingFluidModel() const {
    std::lock_guard lock(m_mutex);
    return m_isLoadingFluidModel;
}
