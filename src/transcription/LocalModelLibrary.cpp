/*
 * Tracks which Whisper models are downloaded, in the settings and on disk, and runs downloads that
 * end in success, an error or a stall. download() publishes the id as running, then starts a
 * watchdog timer and the recognizer's transfer, which share one Download record. The recognizer's
 * callbacks are posted to the main thread, and the published sets change only there. Endings go
 * through succeeded() or failed(), which take the id out of the running entries before they emit
 * their signal.
 */
#include "LocalModelLibrary.h"

#include "ModelFolder.h"

#include "platform/MainThread.h"
#include "platform/SpeechRecognizers.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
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

// Works on its own copy, so the published value changes in one assignment by the caller. A key
// that is not there changes nothing.
template <class Container, class Key> Container without(Container container, const Key& key) {
    container.remove(key);
    return container;
}

} // namespace

// One running download, shared by its progress reports, its completion and its watchdog.
struct LocalModelLibrary::Download {
    QString id;
    float lastProgress = 0.0f;
    // Time of the last sign of life. It starts at creation, and a progress report renews it even
    // when the fraction is the same as before.
    QDateTime lastProgressTime = QDateTime::currentDateTime();
    // Owned by the library as its parent. Null once stopped, so a completion that follows a stall
    // finds nothing left to stop.
    QTimer* watchdog = nullptr;

    // May run inside the watchdog's own tick.
    void stopWatchdog() {
        if (watchdog) {
            watchdog->stop();
            // Deleting the timer directly would destroy it, and the connected lambda that shares
            // this record, while its timeout signal is still being delivered.
            watchdog->deleteLater();
        }
        watchdog = nullptr;
    }
};

LocalModelLibrary::LocalModelLibrary(UserDefaults& defaults, SpeechRecognizers& recognizers, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_recognizers(recognizers) {}

LocalModelLibrary::~LocalModelLibrary() = default;

// When nothing is stored, the set in memory stays as it is.
void LocalModelLibrary::load() {
    if (const auto stored = m_defaults.stringList(downloadedModelsKey))
        downloadedModels = QSet<QString>(stored->begin(), stored->end());
}

void LocalModelLibrary::save() {
    m_defaults.set(downloadedModelsKey, QJsonArray::fromStringList(downloadedModels().values()));
}

// A stored id whose folder is gone drops out here, and a folder counts only if it holds the
// encoder. Several folders can stand for one id: "openai_whisper-small" is entered as
// "whisper-small.en".
void LocalModelLibrary::refresh(const std::optional<QString>& loaded) {
    load();
    QSet<QString> found;
    if (loaded)
        found.insert(*loaded);
    const QDir modelFolder(m_recognizers.whisperModelFolder());
    for (const auto& [folder, id] : knownModelFolders)
        if (QFileInfo::exists(
                modelFolder.filePath(QString::fromLatin1(folder) + QStringLiteral("/AudioEncoder.mlmodelc"))))
            found.insert(QString::fromLatin1(id));
    downloadedModels = found;
    save();
}

void LocalModelLibrary::markDownloaded(const QString& id) {
    auto models = downloadedModels();
    models.insert(id);
    downloadedModels = models;
}

void LocalModelLibrary::download(const QString& id) {
    auto progress = modelDownloadProgress();
    progress.insert(id, 0.0f);
    modelDownloadProgress = progress;
    auto downloading = currentlyDownloadingModels();
    downloading.insert(id);
    currentlyDownloadingModels = downloading;

    auto download = std::make_shared<Download>();
    download->id = id;
    download->watchdog = new QTimer(this);
    download->watchdog->setInterval(watchdogTiming.tick);
    // The connection shares ownership of the record, which therefore lives at least as long as the
    // timer.
    connect(download->watchdog, &QTimer::timeout, this, [this, download] { watchdogTick(download); });
    download->watchdog->start();

    // Worked out now, so that the completion, which runs on another thread, needs nothing from
    // this object.
    const QString expected = QDir(m_recognizers.whisperModelFolder()).filePath(id);
    // Tested only inside the posted turns: the library lives on the main thread, and a test on
    // another thread could race with its destruction.
    QPointer<LocalModelLibrary> self(this);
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
                // Kept equal to the published value, so between reports the watchdog sees no
                // change and only the elapsed time decides.
                download->lastProgress = float(fraction);
                download->lastProgressTime = QDateTime::currentDateTime();
            });
        },
        [self, download, expected](Result<QString> folder) {
            // Runs on the recognizer's thread: a model found elsewhere is moved here, off the main thread.
            Result<void> placed;
            // Either the download's error is passed on, or the folder is moved, or it is already
            // in place and `placed` keeps its default, success. Absolute paths are compared so
            // that two spellings of one folder do not start a move.
            if (!folder)
                placed = folder.error();
            else if (QFileInfo(folder.value()).absoluteFilePath() != QFileInfo(expected).absoluteFilePath())
                placed = ModelFolder::install(folder.value(), expected);
            MainThread::post([self, download, placed] {
                if (!self)
                    return;
                download->stopWatchdog();
                if (placed)
                    self->succeeded(download->id);
                else
                    self->failed(download->id, placed.error());
            });
        });
}

void LocalModelLibrary::watchdogTick(const std::shared_ptr<Download>& download) {
    const float progress = modelDownloadProgress().value(download->id, 0.0f);
    const auto quiet = download->lastProgressTime.msecsTo(QDateTime::currentDateTime());
    if (progress > 0.0f && progress < 0.99f && progress == download->lastProgress &&
        quiet > watchdogTiming.stallLimit.count()) {
        // Stopped first, so the next tick cannot report the same stall again. The failure itself
        // is posted, which lets listeners run outside the timer's signal.
        download->stopWatchdog();
        MainThread::post(this, [this, id = download->id] {
            failed(id, Error{QStringLiteral("RecordingManager"), 1001,
                             QStringLiteral("Download stalled. Please try again.")});
        });
    }
    if (progress != download->lastProgress) {
        download->lastProgress = progress;
        download->lastProgressTime = QDateTime::currentDateTime();
    }
}

void LocalModelLibrary::succeeded(const QString& id) {
    auto progress = modelDownloadProgress();
    progress.insert(id, 1.0f);
    modelDownloadProgress = progress;
    // The id stays among the running downloads during the delay. The timer is bound to this
    // object, so nothing happens if the library is destroyed before it fires.
    QTimer::singleShot(watchdogTiming.finishDelay, this, [this, id] {
        // The model joins the downloaded set before it leaves the running one, so an observer does
        // not find it in neither. It is stored before the signal, so a listener can rely on the
        // settings.
        markDownloaded(id);
        forget(id);
        save();
        emit downloadFinished(id);
    });
}

void LocalModelLibrary::failed(const QString& id, const Error& error) {
    // Cleared before the signal: a listener that starts the download again at once would otherwise
    // lose its new entries.
    forget(id);
    emit downloadFailed(id, error);
}

void LocalModelLibrary::forget(const QString& id) {
    currentlyDownloadingModels = without(currentlyDownloadingModels(), id);
    modelDownloadProgress = without(modelDownloadProgress(), id);
}
