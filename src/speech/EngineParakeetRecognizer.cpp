/*
 * Hands each audio file to the shared worker client and gives the caller one string made of the
 * texts that come back.
 */
#include "EngineParakeetRecognizer.h"

#include "SpeechTranscription.h"

EngineParakeetRecognizer::EngineParakeetRecognizer(std::shared_ptr<SpeechWorkerClient> client)
    : m_client(std::move(client)) {}

void EngineParakeetRecognizer::transcribe(const QString& audioPath, ParakeetAudioSource,
                                          std::function<void(Result<QString>)> completion) {
    transcribeAudioFile(m_client, audioPath, {},
                        [completion = std::move(completion)](Result<QStringList> texts) {
                            if (!texts) {
                                completion(texts.error());
                                return;
                            }
                            // "good" and "morning" become "good morning"; an empty list is a
                            // success with an empty string.
                            completion(texts.value().join(QLatin1Char(' ')));
                        });
}
