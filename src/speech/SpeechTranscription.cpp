#include "SpeechTranscription.h"

#include "SpeechAudio.h"
#include "SpeechWorkerClient.h"
#include "platform/ThreadPool.h"

#include <QJsonArray>

void transcribeAudioFile(const std::shared_ptr<SpeechWorkerClient>& client, const QString& path,
                         QJsonObject request, std::function<void(Result<QStringList>)> completion) {
    // The place in the queue is taken now, so answers keep the order of asking
    // however long each file takes to read. The request keeps its worker alive
    // until answered, even when the recognizer is let go meanwhile.
    const quint64 ticket =
        client->reserve([client, completion = std::move(completion)](Result<QJsonObject> reply) {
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
    ThreadPool::runUtility([client, ticket, path, request = std::move(request)]() mutable {
        auto samples = SpeechAudio::read(path);
        if (!samples) {
            client->prepare(ticket, samples.error());
            return;
        }
        const double seconds = double(samples.value().size()) / WorkerProtocol::sampleRate;
        if (seconds < SpeechAudio::minimumSeconds) {
            client->prepare(ticket, PreparedRequest{});
            return;
        }
        request.insert("op", "transcribe");
        client->prepare(
            ticket, PreparedRequest{WorkerProtocol::Message{request, std::move(samples).value()}, seconds});
    });
}
