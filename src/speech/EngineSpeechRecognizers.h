#pragma once

#include "ModelDownloader.h"
#include "SpeechEngineThread.h"
#include "SpeechWorkerClient.h"
#include "platform/SpeechRecognizers.h"

#include <QJsonObject>

// The recognizers of this machine: models from the model hub (or a test server),
// recognition in speech worker processes, one per created recognizer. Workers
// and downloads are served on a speech engine thread of its own, which ends
// with it: recognizers let go of before then end with it too, and a download
// still running stops there.
class EngineSpeechRecognizers final : public SpeechRecognizers {
public:
    struct Options {
        SpeechWorkerOptions worker;
        ModelDownloadOptions download;
        // Where Parakeet lives; empty means $XDG_DATA_HOME/BrindleQuorum/models/<model>.
        QString parakeetFolder;
    };

    // Worker beside the app or in the build ("BQ_SPEECH_WORKER" overrides), the
    // real hub ("BQ_MODEL_HUB_URL" overrides).
    static Options defaultOptions();

    explicit EngineSpeechRecognizers(Options options = defaultOptions());
    ~EngineSpeechRecognizers() override;
    EngineSpeechRecognizers(const EngineSpeechRecognizers&) = delete;
    EngineSpeechRecognizers& operator=(const EngineSpeechRecognizers&) = delete;

    QString whisperModelRepository() const override;
    QString whisperModelFolder() const override;
    void downloadWhisperModel(const QString& variant, const QString& repository,
                              std::function<void(double)> progress,
                              std::function<void(Result<QString>)> completion) override;
    void createWhisperRecognizer(
        const WhisperRecognizerConfig& config,
        std::function<void(Result<std::shared_ptr<WhisperRecognizer>>)> completion) override;
    void downloadParakeetModels(bool force, std::function<void(Result<QString>)> completion) override;
    void loadParakeetModels(const QString& folder,
                            std::function<void(Result<ParakeetModels>)> completion) override;
    void createParakeetRecognizer(
        const ParakeetModels& models,
        std::function<void(Result<std::shared_ptr<ParakeetRecognizer>>)> completion) override;

    // The Parakeet models' default folder.
    QString parakeetFolder() const;

private:
    // Starts a worker with `load` and yields its client once the model is in.
    void startWorker(QJsonObject load,
                     std::function<void(Result<std::shared_ptr<SpeechWorkerClient>>)> completion);
    void loadWhisperFolder(const QString& folder,
                           std::function<void(Result<std::shared_ptr<WhisperRecognizer>>)> completion);

    Options m_options;
    SpeechEngineThread m_thread;
    ModelDownloader* m_downloader;
};
