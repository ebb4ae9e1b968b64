#pragma once

#include "platform/SpeechRecognizers.h"

class SpeechWorkerClient;

// A Parakeet recognizer whose model is loaded in a speech worker. The model
// detects the language itself and treats both sources alike.
class EngineParakeetRecognizer final : public ParakeetRecognizer {
public:
    explicit EngineParakeetRecognizer(std::shared_ptr<SpeechWorkerClient> client);

    void transcribe(const QString& audioPath, ParakeetAudioSource source,
                    std::function<void(Result<QString>)> completion) override;

private:
    std::shared_ptr<SpeechWorkerClient> m_client;
};
