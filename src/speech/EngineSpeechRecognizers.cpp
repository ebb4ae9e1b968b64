/*
 * Turns model names and folders into working recognizers in two stages: get the files, then start
 * a worker that loads them. A Whisper request can do both in one call, while Parakeet is split
 * into download, load and create, where the folder found by one step is passed to the next. Both
 * paths end in startWorker, which makes a new worker client per recognizer, and recognizerOnClient
 * wraps that client. The downloader and the clients live on the engine thread. Unknown models and
 * missing files are reported through the completion.
 */
#include "EngineSpeechRecognizers.h"

#include "EngineParakeetRecognizer.h"
#include "EngineWhisperRecognizer.h"
#include "ModelCatalogue.h"
#include "SpeechEngineThread.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Written last into a model's folder, once every file is in place and checked.
constexpr auto presenceMarker = "AudioEncoder.mlmodelc";
// A Parakeet folder holding this file is taken as complete by downloadParakeetModels, without a
// look at the model files themselves.
constexpr auto parakeetMarker = "download-complete";

Error failure(int code, const QString& message) {
    return {QStringLiteral("SpeechRecognizers"), code, message};
}

// The model file in `folder` matching `pattern`, preferring the int8-quantised variant.
QString findFile(const QDir& folder, const QString& pattern) {
    // Sorting by name makes the choice repeatable. Of a-encoder.int8.onnx and a-encoder.onnx the
    // first is taken, a lone a-encoder.onnx is used as it is, and no match gives an empty string,
    // which loadWhisperFolder treats as a missing file.
    const auto names = folder.entryList({pattern}, QDir::Files, QDir::Name);
    for (const auto& name : names) {
        if (name.contains(QLatin1String(".int8."))) {
            return folder.filePath(name);
        }
    }
    return names.isEmpty() ? QString() : folder.filePath(names.first());
}

// A completion for a started worker that yields a recognizer on it.
template <class Interface, class Engine>
auto recognizerOnClient(std::function<void(Result<std::shared_ptr<Interface>>)> completion) {
    return [completion = std::move(completion)](Result<std::shared_ptr<SpeechWorkerClient>> client) {
        if (!client) {
            completion(client.error());
            return;
        }
        // The recognizer shares ownership of the client, so the client lives at least as long as
        // the recognizer made on it.
        completion(std::shared_ptr<Interface>(std::make_shared<Engine>(client.value())));
    };
}

} // namespace

EngineSpeechRecognizers::Options EngineSpeechRecognizers::defaultOptions() {
    Options options;
    const QString besideApp = QDir(QCoreApplication::applicationDirPath()).filePath("bq-speech-worker");
    // The first that applies wins: the variable if it is set, without a check of the path, then an
    // executable beside the app, then the path fixed at build time.
    options.worker.program = qEnvironmentVariableIsSet("BQ_SPEECH_WORKER")
                                 ? qEnvironmentVariable("BQ_SPEECH_WORKER")
                             : QFileInfo(besideApp).isExecutable() ? besideApp
                                                                   : QStringLiteral(BQ_SPEECH_WORKER_PATH);
    options.download.hub =
        QUrl(qEnvironmentVariable("BQ_MODEL_HUB_URL", QStringLiteral("https://huggingface.co")));
    return options;
}

EngineSpeechRecognizers::EngineSpeechRecognizers(Options options)
    : m_options(std::move(options)), m_downloader(new ModelDownloader(m_options.download)) {
    // The downloader has no parent, because Qt does not move an object that has one to another
    // thread. The initialisers depend on the order of the members in the class: options, thread,
    // downloader.
    m_downloader->moveToThread(m_thread.thread());
}

EngineSpeechRecognizers::~EngineSpeechRecognizers() {
    // The downloader must be deleted on the thread it lives on. The deletion is queued here
    // because m_thread still exists in the destructor body and goes only with the members.
    m_downloader->deleteLater();
}

QString EngineSpeechRecognizers::whisperModelRepository() const {
    return ModelCatalogue::whisperRepository();
}

QString EngineSpeechRecognizers::whisperModelFolder() const {
    return QDir(Paths::userDocumentsDirectory()).filePath("huggingface/models/" + whisperModelRepository());
}

QString EngineSpeechRecognizers::parakeetFolder() const {
    if (!m_options.parakeetFolder.isEmpty()) {
        return m_options.parakeetFolder;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath("BrindleQuorum/models/" + ModelCatalogue::parakeetFolderName());
}

void EngineSpeechRecognizers::downloadWhisperModel(const QString& variant, const QString& repository,
                                                   std::function<void(double)> progress,
                                                   std::function<void(Result<QString>)> completion) {
    const auto model = ModelCatalogue::whisper(variant);
    // The variant must be in the catalogue and the caller must name the repository the local
    // folder is built from; otherwise nothing is fetched and error 4 is given.
    if (!model || repository != whisperModelRepository()) {
        completion(failure(
            4, QStringLiteral("The Whisper model \"%1\" is not available for download.").arg(variant)));
        return;
    }
    // The folder carries the stored id, not the name of the repository fetched from, so
    // createWhisperRecognizer finds it again by the same id.
    m_downloader->download(*model, QDir(whisperModelFolder()).filePath(variant), presenceMarker,
                           std::move(progress), std::move(completion));
}

void EngineSpeechRecognizers::createWhisperRecognizer(
    const WhisperRecognizerConfig& config,
    std::function<void(Result<std::shared_ptr<WhisperRecognizer>>)> completion) {
    // A folder given explicitly wins over the model name and the download setting, and needs no
    // marker.
    if (config.modelFolder) {
        loadWhisperFolder(*config.modelFolder, std::move(completion));
        return;
    }
    // Without a model name the variant is empty. The catalogue has no such entry, so trying to
    // download it ends in error 4.
    const QString variant = config.model.value_or(QString());
    const QString folder = QDir(whisperModelFolder()).filePath(variant);
    // With downloads off, the folder is tried even without its marker, and loadWhisperFolder gives
    // error 5 if a file is missing.
    if (QFileInfo::exists(QDir(folder).filePath(presenceMarker)) || !config.download) {
        loadWhisperFolder(folder, std::move(completion));
        return;
    }
    downloadWhisperModel(
        variant, whisperModelRepository(), [](double) {},
        [this, completion = std::move(completion)](Result<QString> downloaded) mutable {
            if (!downloaded) {
                completion(downloaded.error());
                return;
            }
            loadWhisperFolder(downloaded.value(), std::move(completion));
        });
}

void EngineSpeechRecognizers::loadWhisperFolder(
    const QString& folder, std::function<void(Result<std::shared_ptr<WhisperRecognizer>>)> completion) {
    const QDir dir(folder);
    const QJsonObject load{{"op", "load"},
                           {"family", "whisper"},
                           {"encoder", findFile(dir, "*encoder*.onnx")},
                           {"decoder", findFile(dir, "*decoder*.onnx")},
                           {"tokens", findFile(dir, "*tokens.txt")}};
    // Checked before startWorker, so no worker is started for an incomplete folder.
    for (const auto& key : {"encoder", "decoder", "tokens"}) {
        if (load.value(key).toString().isEmpty()) {
            completion(failure(5, QStringLiteral("No Whisper model was found in %1.").arg(folder)));
            return;
        }
    }
    startWorker(load, recognizerOnClient<WhisperRecognizer, EngineWhisperRecognizer>(std::move(completion)));
}

void EngineSpeechRecognizers::downloadParakeetModels(bool force,
                                                     std::function<void(Result<QString>)> completion) {
    const QString folder = parakeetFolder();
    // Forcing removes the whole folder, marker and model files included. Otherwise the marker
    // alone decides whether the downloader is asked.
    if (force) {
        QDir(folder).removeRecursively();
    } else if (QFileInfo::exists(QDir(folder).filePath(parakeetMarker))) {
        completion(folder);
        return;
    }
    m_downloader->download(
        ModelCatalogue::parakeet(), folder, parakeetMarker, [](double) {}, std::move(completion));
}

void EngineSpeechRecognizers::loadParakeetModels(const QString& folder,
                                                 std::function<void(Result<ParakeetModels>)> completion) {
    // Only the presence of the files is checked, not their size or content. No model is loaded
    // yet: the result is just the folder, for createParakeetRecognizer to use.
    for (const auto& file : ModelCatalogue::parakeet().files) {
        if (!QFileInfo::exists(QDir(folder).filePath(file.name))) {
            completion(failure(
                5, QStringLiteral("The Parakeet model file %1 is missing in %2.").arg(file.name, folder)));
            return;
        }
    }
    completion(ParakeetModels{folder});
}

void EngineSpeechRecognizers::createParakeetRecognizer(
    const ParakeetModels& models,
    std::function<void(Result<std::shared_ptr<ParakeetRecognizer>>)> completion) {
    // The file names repeat those in ModelCatalogue::parakeet() and have to change together with
    // them. Whether the files exist is not tested here but in loadParakeetModels.
    const QDir dir(models.folder);
    const QJsonObject load{{"op", "load"},
                           {"family", "transducer"},
                           {"encoder", dir.filePath("encoder.int8.onnx")},
                           {"decoder", dir.filePath("decoder.int8.onnx")},
                           {"joiner", dir.filePath("joiner.int8.onnx")},
                           {"tokens", dir.filePath("tokens.txt")}};
    startWorker(load,
                recognizerOnClient<ParakeetRecognizer, EngineParakeetRecognizer>(std::move(completion)));
}

void EngineSpeechRecognizers::startWorker(
    QJsonObject load, std::function<void(Result<std::shared_ptr<SpeechWorkerClient>>)> completion) {
    auto* raw = new SpeechWorkerClient(m_options.worker, std::move(load));
    raw->moveToThread(m_thread.thread());
    // The client belongs to the engine thread, so it is deleted there.
    std::shared_ptr<SpeechWorkerClient> client(raw, [](SpeechWorkerClient* gone) { gone->deleteLater(); });
    // The callback holds a reference to the client, which keeps it alive until the load has
    // answered, as nobody else owns it by then. A failed load passes no client on.
    raw->whenLoaded([client, completion = std::move(completion)](Result<QJsonObject> loaded) {
        if (!loaded) {
            completion(loaded.error());
            return;
        }
        completion(client);
    });
}
