/*
 * Sends an audio file with its language and task to the worker and turns the returned texts into
 * transcriptions.
 */
#include "EngineWhisperRecognizer.h"

#include "SpeechTranscription.h"

EngineWhisperRecognizer::EngineWhisperRecognizer(std::shared_ptr<SpeechWorkerClient> client)
    : m_client(std::move(client)) {}

RecognizerModelState EngineWhisperRecognizer::modelState() const {
    // EngineSpeechRecognizers makes this object only after the worker has reported its model as
    // loaded, so there is no other state to tell.
    return RecognizerModelState::loaded;
}

void EngineWhisperRecognizer::transcribe(
    const QString& audioPath, const WhisperDecodingOptions& options,
    std::function<void(Result<QList<WhisperTranscription>>)> completion) {
    // An unset language is sent as an empty string, so the key is present in every request.
    const QJsonObject request{{"language", options.language.value_or(QString())},
                              {"task", options.translate ? "translate" : "transcribe"}};
    transcribeAudioFile(m_client, audioPath, request,
                        [completion = std::move(completion)](Result<QStringList> texts) {
                            if (!texts) {
                                completion(texts.error());
                                return;
                            }
                            QList<WhisperTranscription> results;
                            for (const auto& text : texts.value()) {
                                // Texts "a", "" and "b" give two results, so a result's position
                                // does not tell its window.
                                if (!text.isEmpty()) {
                                    results.append(WhisperTranscription{{text}});
                                }
                            }
                            completion(results);
                        });
}
