/*
 * Runs one file through a Whisper or Parakeet recognizer and turns the answer into an
 * EngineResult. Both routes wrap the completion with a deadline first and answer through that
 * wrapper alone. Parakeet files are first checked on a pool thread, and those that fail the check
 * are answered with an empty text.
 */
#include "OnDeviceTranscription.h"

#include "RecognizerDeadline.h"

#include "platform/SpeechRecognizers.h"
#include "platform/ThreadPool.h"

#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <sndfile.h>

namespace OnDeviceTranscription {

namespace {

// Parakeet is not asked about files too small or too short to hold speech.
bool longEnoughForParakeet(const QString& path) {
    const QFileInfo info(path);
    // A file of exactly 1024 bytes is refused, one of 1025 goes on to the next check.
    if (!info.exists() || info.size() <= 1024)
        return false;
    // libsndfile wants the format field zeroed before a file is opened for reading, hence the
    // braces.
    SF_INFO format{};
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &format);
    if (!file)
        return false;
    sf_close(file);
    // Also keeps the division below from dividing by zero.
    if (format.frames <= 0 || format.samplerate <= 0)
        return false;
    // At 16000 Hz, 8000 frames make exactly 0.5 s and pass, while 7999 do not. Without the casts,
    // integer division would turn 8000 / 16000 into 0.
    return double(format.frames) / double(format.samplerate) >= 0.5;
}

} // namespace

// Joins in two levels: segments "a" and "b" of one result and "c" of the next give "a b c". No
// results give an empty text.
QString joinedText(const QList<WhisperTranscription>& transcriptions) {
    QStringList texts;
    for (const auto& transcription : transcriptions)
        texts.append(transcription.segmentTexts.join(QLatin1Char(' ')));
    return texts.join(QLatin1Char(' '));
}

void transcribeWithWhisper(const QUrl& url, std::shared_ptr<WhisperRecognizer> recognizer,
                           std::chrono::milliseconds timeout, EngineCompletion completion) {
    auto done = RecognizerDeadline::withDeadline(timeout, std::move(completion));
    recognizer->transcribe(url.toLocalFile(), WhisperDecodingOptions{},
                           [done](Result<QList<WhisperTranscription>> answer) {
                               if (!answer)
                                   return done(TranscriptionError::apiError(answer.error().description));
                               done(joinedText(answer.value()));
                           });
}

void transcribeWithParakeet(const QUrl& url, const QString& source,
                            std::shared_ptr<ParakeetRecognizer> recognizer, std::chrono::milliseconds timeout,
                            EngineCompletion completion) {
    auto done = RecognizerDeadline::withDeadline(timeout, std::move(completion));
    // Taken out here because the job runs later, when the caller's url may no longer exist.
    const QString path = url.toLocalFile();
    const auto recognizerSource =
        source == QLatin1String("mic") ? ParakeetAudioSource::microphone : ParakeetAudioSource::system;
    // The checks read the file, so they run off the caller's thread.
    ThreadPool::runUtility([path, recognizerSource, recognizer = std::move(recognizer), done] {
        // An empty text is a success, not an error: the caller sees a chunk in which nothing was
        // said.
        if (!longEnoughForParakeet(path))
            return done(QString());
        recognizer->transcribe(path, recognizerSource, [done](Result<QString> answer) {
            if (!answer)
                return done(TranscriptionError::apiError(answer.error().description));
            done(answer.value());
        });
    });
}

} // namespace OnDeviceTranscription
