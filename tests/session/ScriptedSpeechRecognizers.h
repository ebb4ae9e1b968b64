#pragma once

#include "platform/SpeechRecognizers.h"

#include <QString>

#include <memory>
#include <mutex>

// On-device recognizers for session tests: the Parakeet models are there at
// once, and its recognizer answers every file with a sentence naming the file's
// source and chunk ("Speaker said 3", "I said 3"; eager snapshots "Speaker is
// saying 3"), after a prefix the test sets. Whisper is never available.
// Answers come from the main thread's event loop, after a delay the test sets.
class ScriptedSpeechRecognizers : public SpeechRecognizers {
public:
    explicit ScriptedSpeechRecognizers(QString modelFolder) : m_modelFolder(std::move(modelFolder)) {}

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

    // The sentence the recognizer gives for an audio file, after the prefix.
    static QString sentenceFor(const QString& audioPath);
    // Put before every later sentence, so meetings can be told apart. Any thread.
    void setPrefix(const QString& prefix);
    // How long every later answer takes. Any thread.
    void setDelay(int milliseconds);

    struct Script {
        std::mutex mutex;
        QString prefix;  // guarded by mutex
        int delayMs = 0; // guarded by mutex
    };

private:
    QString m_modelFolder;
    std::shared_ptr<Script> m_script = std::make_shared<Script>();
};
