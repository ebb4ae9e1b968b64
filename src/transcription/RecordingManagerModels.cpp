// The local-model side of RecordingManager: which Whisper models are on disk,
// the model state the transcription service reports, and model downloads with
// their stall watchdog.

#include "RecordingManager.h"

#include "CombinedTranscriptionService.h"
#include "ModelFolder.h"

#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>

#include <array>
#include <utility>

namespace {

const QString downloadedModelsKey = QStringLiteral("downloadedWhisperKitModels");

// The folders a Whisper model may live in, with the model id each one stands for.
const std::array<std::pair<const char*, const char*>, 9> knownModelFolders = {{
    {"openai_whisper-large-v3-v20240930_turbo_632MB", "openai_whisper-large-v3-v20240930_turbo_632MB"},
    {"distil-whisper_distil-large-v3_turbo_600MB", "distil-whisper_distil-large-v3_turbo_600MB"},
    {"openai_whisper-large-v3-v20240930_626MB", "openai_whisper-large-v3-v20240930_626MB"},
    {"whisper-small.en", "whisper-small.en"},
    {"whisper-base", "whisper-base"},
    {"whisper-tiny", "whisper-tiny"},
    {"openai_whisper-openai_whisper-large-v3-v20240930_turbo_632MB",
     "openai_whisper-large-v3-v20240930_turbo_632MB"},
    {"openai_whisper-distil-whisper_distil-large-v3_turbo_600MB",
     "distil-whisper_distil-large-v3_turbo_600MB"},
    {"openai_whisper-small", "whisper-small.en"},
}};

template <class Container, class Key> Container without(Container container, const Key& key) {
    container.remove(key);
    return container;
}

} // namespace

// One running download, shared by its progress reports, its completion and its watchdog.
struct RecordingManager::Download {
    QString id;
    float lastProgress = 0.0f;
    QDateTime lastProgressTime = QDateTime::currentDateTime();
    QTimer* watchdog = nullptr;

    // May run inside the watchdog's own tick.
    void stopWatchdog() {
        if (watchdog) {
            watchdog->stop();
            watchdog->deleteLater();
        }
        watchdog = nullptr;
    }
};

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
        if (whisper) {
            auto models = downloadedModels();
            models.insert(whisperKitModelSize());
            downloadedModels = models;
        }
    } else if (isTranscriptionModelLoading()) {
        // One call keeps polling while the model loads.
        QTimer::singleShot(2000, this, [this] { refreshModelStatus(); });
    }
}

void RecordingManager::loadDownloadedModels() {
    if (const auto stored = m_defaults.stringList(downloadedModelsKey))
        downloadedModels = QSet<QString>(stored->begin(), stored->end());
}

void RecordingManager::saveDownloadedModels() {
    m_defaults.set(downloadedModelsKey, QJsonArray::fromStringList(downloadedModels().values()));
}

void RecordingManager::refreshDownloadedModels() {
    loadDownloadedModels();
    QSet<QString> found;
    if (m_transcriptionService && selectedModelReady())
        found.insert(whisperKitModelSize());
    const QDir modelFolder(m_recognizers.whisperModelFolder());
    for (const auto& [folder, id] : knownModelFolders)
        if (QFileInfo::exists(
                modelFolder.filePath(QString::fromLatin1(folder) + QStringLiteral("/AudioEncoder.mlmodelc"))))
            found.insert(QString::fromLatin1(id));
    downloadedModels = found;
    saveDownloadedModels();
}

void RecordingManager::downloadWhisperKitModel(std::optional<QString> model) {
    const QString id = model.value_or(whisperKitModelSize());
    auto progress = modelDownloadProgress();
    progress.insert(id, 0.0f);
    modelDownloadProgress = progress;
    auto downloading = currentlyDownloadingModels();
    downloading.insert(id);
    currentlyDownloadingModels = downloading;
    if (id == whisperKitModelSize())
        isTranscriptionModelLoading = true;

    auto download = std::make_shared<Download>();
    download->id = id;
    download->watchdog = new QTimer(this);
    download->watchdog->setInterval(downloadWatchdogTiming.tick);
    connect(download->watchdog, &QTimer::timeout, this, [this, download] { watchdogTick(download); });
    download->watchdog->start();

    const QString expected = QDir(m_recognizers.whisperModelFolder()).filePath(id);
    QPointer<RecordingManager> self(this);
    m_recognizers.downloadWhisperModel(
        id, m_recognizers.whisperModelRepository(),
        [self, download](double fraction) {
            MainThread::post([self, download, fraction] {
                if (!self)
                    return;
                self->modelDownloadProgress = [&] {
                    auto entries = self->modelDownloadProgress();
                    entries.insert(download->id, float(fraction));
                    return entries;
                }();
                download->lastProgress = float(fraction);
                download->lastProgressTime = QDateTime::currentDateTime();
            });
        },
        [self, download, expected](Result<QString> folder) {
            // Runs on the recognizer's thread: a model found elsewhere is moved here, off the main thread.
            Result<void> placed;
            if (!folder)
                placed = folder.error();
            else if (QFileInfo(folder.value()).absoluteFilePath() != QFileInfo(expected).absoluteFilePath())
                placed = ModelFolder::install(folder.value(), expected);
            MainThread::post([self, download, placed] {
                if (!self)
                    return;
                download->stopWatchdog();
                if (placed)
                    self->downloadSucceeded(download->id);
                else
                    self->downloadFailed(download->id, placed.error());
            });
        });
}

void RecordingManager::watchdogTick(const std::shared_ptr<Download>& download) {
    const float progress = modelDownloadProgress().value(download->id, 0.0f);
    const auto quiet = download->lastProgressTime.msecsTo(QDateTime::currentDateTime());
    if (progress > 0.0f && progress < 0.99f && progress == download->lastProgress &&
        quiet > downloadWatchdogTiming.stallLimit.count()) {
        download->stopWatchdog();
        MainThread::post(this, [this, id = download->id] {
            downloadFailed(id, Error{QStringLiteral("RecordingManager"), 1001,
                                     QStringLiteral("Download stalled. Please try again.")});
        });
    }
    if (progress != download->lastProgress) {
        download->lastProgress = progress;
        download->lastProgressTime = QDateTime::currentDateTime();
    }
}

void RecordingManager::downloadSucceeded(const QString& id) {
    auto progress = modelDownloadProgress();
    progress.insert(id, 1.0f);
    modelDownloadProgress = progress;
    QTimer::singleShot(downloadWatchdogTiming.finishDelay, this, [this, id] {
        auto models = downloadedModels();
        models.insert(id);
        downloadedModels = models;
        forgetDownload(id);
        saveDownloadedModels();
        if (id == whisperKitModelSize()) {
            isTranscriptionModelLoading = false;
            transcriptionModelLoaded = true;
            configureTranscriptionServices();
        }
    });
}

void RecordingManager::downloadFailed(const QString& id, const Error& failure) {
    forgetDownload(id);
    if (id == whisperKitModelSize()) {
        isTranscriptionModelLoading = false;
        error = failure;
    }
}

void RecordingManager::forgetDownload(const QString& id) {
    currentlyDownloadingModels = without(currentlyDownloadingModels(), id);
    modelDownloadProgress = without(modelDownloadProgress(), id);
}
