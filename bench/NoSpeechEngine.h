/*
 * Answers each request to fetch, load or create a speech model with one and the same error, so
 * code written against the recognizer interface runs its failure path without a model or a
 * network.
 */
#pragma once

#include "platform/Paths.h"
#include "platform/SpeechRecognizers.h"

#include <QDir>

// What a program without a speech engine has: no model can be fetched or loaded.
class NoSpeechEngine final : public SpeechRecognizers {
public:
    QString whisperModelRepository() const override { return {}; }
    QString whisperModelFolder() const override {
        // Only a path is put together; nothing here creates the folder or looks into it.
        return QDir(Paths::userDocumentsDirectory()).filePath(QStringLiteral("huggingface/models"));
    }
    void downloadWhisperModel(const QString&, const QString&, std::function<void(double)>,
                              std::function<void(Result<QString>)> completion) override {
        // Called before this method returns, on the caller's thread, so the caller must be ready
        // for the result by then. The progress callback is never called.
        completion(unavailable());
    }
    void createWhisperRecognizer(const WhisperRecognizerConfig&,
                                 std::function<void(Result<std::shared_ptr<WhisperRecognizer>>)> completion) override {
        completion(unavailable());
    }
    void downloadParakeetModels(bool, std::function<void(Result<QString>)> completion) override {
        completion(unavailable());
    }
    void loadParakeetModels(const QString&, std::function<void(Result<ParakeetModels>)> completion) override {
        completion(unavailable());
    }
    void createParakeetRecognizer(const ParakeetModels&,
                                  std::function<void(Result<std::shared_ptr<ParakeetRecognizer>>)> completion) override {
        completion(unavailable());
    }

private:
    // A plain Error, which converts to whichever Result type the completion takes, so one function
    // serves them all.
    static Error unavailable() {
        return {QStringLiteral("SpeechRecognizers"), 1,
                QStringLiteral("This program has no on-device speech engine.")};
    }
};
