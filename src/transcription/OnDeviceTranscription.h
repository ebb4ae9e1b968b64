#pragma once

#include "EngineResult.h"

#include <QList>

#include <chrono>
#include <memory>

class ParakeetRecognizer;
class QUrl;
class WhisperRecognizer;
struct WhisperTranscription;

// Transcribing one file with an on-device recognizer. Both routines return at
// once; the completion runs exactly once, on the main thread, with the text or
// an apiError (also when the recognizer has not answered within `timeout`).
namespace OnDeviceTranscription {

void transcribeWithWhisper(const QUrl& url, std::shared_ptr<WhisperRecognizer> recognizer,
                           std::chrono::milliseconds timeout, EngineCompletion completion);

// Files of 1024 bytes or less, unreadable, empty or shorter than 0.5 s give the
// empty text without asking the recognizer. "mic" selects the microphone source.
void transcribeWithParakeet(const QUrl& url, const QString& source,
                            std::shared_ptr<ParakeetRecognizer> recognizer, std::chrono::milliseconds timeout,
                            EngineCompletion completion);

// The segments' texts of every result, in order, joined with single blanks.
QString joinedText(const QList<WhisperTranscription>& transcriptions);

} // namespace OnDeviceTranscription
