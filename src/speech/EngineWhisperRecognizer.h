#pragma once

#include "platform/SpeechRecognizers.h"

class SpeechWorkerClient;

// A Whisper recognizer whose model is loaded in a speech worker.
class EngineWhisperRecognizer final : public WhisperRecognizer {
public:
    explicit EngineWhisperRecognizer(std::shared_ptr<SpeechWorkerClient> client);

    RecognizerModelState modelState() const override;
    // Each 29 s window of the file gives one result with one segment; windows
    // without words give none.
    void transcribe(const QString& audioPath, const WhisperDecodingOptions& options,
                    std::function<void(Result<QList<WhisperTranscription>>)> completion) override;

private:
    std::shared_ptr<SpeechWorkerClient> m_client;
};
