#pragma once

#include "platform/SpeechRecognizers.h"

#include <QList>

#include <functional>

// Speech recognizers whose model downloads the test drives by hand: every
// download request is kept, and the test reports its progress and completes it.
// No recognizer can be created. Main thread only.
class FakeRecognizerHub : public SpeechRecognizers {
public:
    struct DownloadRequest {
        QString variant;
        QString repository;
        std::function<void(double)> progress;
        std::function<void(Result<QString>)> completion;
    };

    explicit FakeRecognizerHub(QString modelFolder) : m_modelFolder(std::move(modelFolder)) {}

    QString whisperModelRepository() const override { return QStringLiteral("argmaxinc/whisperkit-coreml"); }
    QString whisperModelFolder() const override { return m_modelFolder; }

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

    QList<DownloadRequest> downloads;

    // Makes a model folder with the marker a present model has.
    static bool makeModel(const QString& folder, const QByteArray& content = "model");

private:
    QString m_modelFolder;
};
