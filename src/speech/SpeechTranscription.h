#pragma once

#include "platform/Error.h"

#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <memory>

class SpeechWorkerClient;

// Transcribes one audio file through a worker: the file is read and resampled on
// the thread pool, audio under 0.1 s is answered with no text at all, the rest
// goes to the worker with `request` as the header. Yields the worker's texts in
// order (one per Whisper window). Completions of one client come in the order of
// the calls; each runs exactly once, on any thread.
void transcribeAudioFile(const std::shared_ptr<SpeechWorkerClient>& client, const QString& path,
                         QJsonObject request, std::function<void(Result<QStringList>)> completion);
