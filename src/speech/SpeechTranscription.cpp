#include "SpeechTranscription.h"

#include "SpeechAudio.h"
#include "SpeechWorkerClient.h"
#include "platform/ThreadPool.h"

#include <QJsonArray>

void transcribeAudioFile(const std::shared_ptr<SpeechWorkerClient>& client, const QString& path,
                         QJsonObject request, std::function<void(Result<QStringList>)> completion) {
    ThreadPool::runUtility(
        [client, path, request = std::move(request), completion = std::move(completion)]() mutable {
            auto samples = SpeechAudio::read(path);
            if (!samples) {
                completion(samples.error());
                return;
            }
            const double seconds = double(samples.value().size()) / WorkerProtocol::sampleRate;
            if (seconds < SpeechAudio::minimumSeconds) {
                completion(QStringList());
                return;
            }
            request.insert("op", "transcribe");
            client->submit(WorkerProtocol::Message{request, std::move(samples).value()}, seconds,
                           [completion = std::move(completion)](Result<QJsonObject> reply) {
                               if (!reply) {
                                   completion(reply.error());
                                   return;
                               }
                               QStringList texts;
                               for (const auto& text : reply.value().value("texts").toArray()) {
                                   texts.append(text.toString());
                               }
                               completion(texts);
                           });
        });
}
