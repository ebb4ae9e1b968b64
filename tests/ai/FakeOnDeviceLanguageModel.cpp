/*
 * Records each request, then posts the scripted answer to the context instead of completing inside
 * respond, so callers meet an asynchronous model.
 */
#include "FakeOnDeviceLanguageModel.h"

#include "platform/MainThread.h"

void FakeOnDeviceLanguageModel::respond(const std::optional<QString>& instructions, const QString& prompt,
                                        const GenerationOptions& options, QObject* context, Completion completion) {
    sessions.append({instructions, prompt, options});
    // The answer is copied now, so changing nextResponse afterwards affects later requests only.
    MainThread::post(context, [completion = std::move(completion), response = nextResponse] { completion(response); });
}
