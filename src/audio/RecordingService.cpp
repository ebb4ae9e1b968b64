/*
 * Drives one recording from start to stop. Samples flow from the microphone engine straight into
 * the chunk writer, while the tap recorder gathers system audio that is written out when a chunk
 * closes or a snapshot is due. Two timers on the main thread trigger those steps, and finished
 * chunks travel through the recorder's queue, the writer queue and the hand-over queue before the
 * callback sees them. setupMicrophone() has to succeed before startRecording(), because it
 * supplies the engine and the sample rate. Stopping, a device error and destruction all close the
 * last chunk and queue the metadata.
 */
#include "RecordingService.h"

#include "AudioSourceManager.h"
#include "MicrophoneChunkWriter.h"
#include "ProcessTapRecorder.h"
#include "RecordingError.h"
#include "RecordingFolder.h"
#include "RecordingMetadata.h"
#include "RecordingQueues.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/MicrophoneCapture.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

namespace {

const Log logger(QStringLiteral("RecordingService"));

// A short write counts as a failure too, and then commit() is skipped, so no partial file appears
// under `path`.
bool writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// On the tap recorder's queue: the WAV image the recorder hands out, written to `path`.
bool writeSystemAudio(std::optional<QByteArray> data, const QString& path) {
    if (!data)
        return false;
    if (writeAtomically(path, *data))
        return true;
    logger.error("Could not write %s", qPrintable(path));
    return false;
}

} // namespace

// m_files starts with an empty folder because the real one is known only after create() has run in
// the body. That call reserves a name and makes no folder.
RecordingService::RecordingService(AudioSourceManager& audioManager, RecordingQueues& queues, QObject* parent)
    : QObject(parent), m_audioManager(audioManager), m_queues(queues),
      m_browserFinder(audioManager.soundServer()), m_files(QString()) {
    const auto folder =
        RecordingFolder::create(Paths::homeDocumentsDirectory(), QDateTime::currentDateTime());
    m_sessionTimestamp = folder.sessionTimestamp;
    m_files = RecordingChunkFiles(folder.path);
}

// After a normal stop m_isRecording is false and the tap is already released, so little is left to
// do. If a recording still runs, its last chunk and metadata are queued here, but errorCallback is
// not called. The engine is stopped explicitly because m_micWriter, declared after it, is
// destroyed before it, and the sample callback uses the writer.
RecordingService::~RecordingService() {
    stopTimers();
    if (m_systemAudioTap)
        m_systemAudioTap->stop();
    if (m_audioEngine)
        m_audioEngine->stop();
    if (m_isRecording) {
        finalizeChunk(true);
        writeRecordingMetadata();
    }
    releaseSystemAudioTap();
}

// Leaves m_micSampleRate at 0 on failure, which makes a later startRecording() fail in
// openChunkFiles().
Result<void> RecordingService::setupMicrophone() {
    auto engine = MicrophoneCapture::open(m_audioManager.soundServer());
    if (!engine) {
        logger.error("Microphone unavailable: %s", qPrintable(engine.error().description));
        abandonStart();
        return Error(RecordingError{RecordingError::Case::failedToCreateAudioEngine, {}});
    }
    m_audioEngine = std::move(engine.value());
    m_audioEngine->setVoiceProcessingEnabled(true);
    m_micSampleRate = m_audioEngine->sampleRate();
    return {};
}

// Brings things up in dependency order: tap, chunk files, microphone, timers. m_isRecording turns
// true last, and until then endWithError() ignores errors, so a failure during the start is
// reported through the returned result alone. Calling this while a recording runs succeeds and
// changes nothing.
Result<void> RecordingService::startRecording() {
    if (m_isRecording)
        return {};
    m_systemAudioTap =
        std::make_unique<ProcessTapRecorder>(AudioProcess::allSystemAudio(), m_audioManager.soundServer());
    m_systemAudioTap->failureCallback = [this](const Error& error) {
        MainThread::post(this, [this, error] { endWithError(error); });
    };
    if (auto started = m_systemAudioTap->start(); !started) {
        logger.error("System audio did not start: %s", qPrintable(started.error().description));
        m_systemAudioTap.reset();
        abandonStart();
        return Error(
            RecordingError{RecordingError::Case::failedToStartSystemAudioTap, started.error().description});
    }
    m_currentChunkIndex = 0;
    Result<void> opened = openChunkFiles();
    if (opened) {
        m_currentChunkStartTime = QDateTime::currentDateTime();
        opened = startMicrophoneEngine();
    }
    if (!opened) {
        // Nothing of a failed start keeps running or stays half-written.
        m_systemAudioTap->stop();
        m_systemAudioTap.reset();
        if (m_micWriter) {
            m_micWriter->finish();
            // The folder, empty again, goes once the writer has let go of the file.
            m_micWriter->afterQueuedWork(
                [file = m_files.micAudio(0).toLocalFile(), folder = m_files.folder()] {
                    // This may run after the service is gone, hence the captured copies of the
                    // paths. The file must go first, since rmdir() removes only an empty folder.
                    QFile::remove(file);
                    QDir().rmdir(folder);
                });
            m_micWriter.reset();
        }
        m_currentSystemAudioFileURL.reset();
        m_currentChunkStartTime.reset();
        abandonStart();
        return opened;
    }
    startTimers();
    m_isRecording = true;
    return {};
}

void RecordingService::abandonStart() {
    if (m_audioEngine)
        m_audioEngine->stop();
    // Only an empty folder goes: one that holds anything is not ours to remove.
    QDir().rmdir(m_files.folder());
}

Result<void> RecordingService::openChunkFiles() {
    if (m_micSampleRate <= 0)
        return Error(RecordingError{RecordingError::Case::failedToCreateAudioEngine, {}});
    if (m_micWriter) {
        // Files after the first are made on the writer queue; a failure comes back here.
        m_micWriter->startNext(m_files.micAudio(m_currentChunkIndex).toLocalFile());
    } else {
        // The writer's work may outlive this service.
        auto writer = std::make_shared<MicrophoneChunkWriter>(
            m_queues.microphoneWriter(), m_micSampleRate,
            [self = QPointer<RecordingService>(this)](const Error& error) {
                MainThread::post([self, error] {
                    if (self)
                        self->microphoneFileFailed(error);
                });
            });
        if (auto opened = writer->openFirst(m_files.micAudio(m_currentChunkIndex).toLocalFile()); !opened)
            return opened;
        // Kept only after openFirst() succeeded; otherwise m_micWriter stays null and the failed
        // start has no writer to finish.
        m_micWriter = std::move(writer);
    }
    // Only the name is settled here; the system audio file itself is written when the chunk
    // closes.
    m_currentSystemAudioFileURL = m_files.systemAudio(m_currentChunkIndex);
    return {};
}

void RecordingService::microphoneFileFailed(const Error& error) {
    // The running chunk has no microphone file: the recording ends with the one before it.
    if (m_isRecording && m_currentChunkIndex > 0 && m_currentSystemAudioFileURL) {
        // Clearing the URL makes closeChunk() return early. If the file of chunk 3 fails, the
        // index drops to 2, chunk 3 is not handed over and the metadata lists chunks 0 to 2.
        m_currentSystemAudioFileURL.reset();
        --m_currentChunkIndex;
    }
    endWithError(error);
}

void RecordingService::startTimers() {
    if (m_chunkTimer)
        return;
    m_chunkTimer = new QTimer(this);
    // chunkDuration is read once here, so a change during a recording does not affect the running
    // timer, although the metadata records the value held at the stop.
    m_chunkTimer->setInterval(int(chunkDuration * 1000));
    connect(m_chunkTimer, &QTimer::timeout, this, [this] {
        if (m_isRecording)
            rotateChunk();
    });
    m_eagerTimer = new QTimer(this);
    // Rotation does not restart this timer. With the defaults, snapshots at 3, 6 and 9 s belong to
    // chunk 0, and the one at 12 s comes 2 s into chunk 1.
    m_eagerTimer->setInterval(int(eagerInterval * 1000));
    connect(m_eagerTimer, &QTimer::timeout, this, [this] {
        if (m_isRecording)
            emitEagerChunk();
    });
    m_chunkTimer->start();
    m_eagerTimer->start();
}

// The null pointers let startTimers() make new timers and make a second call harmless.
void RecordingService::stopTimers() {
    delete m_chunkTimer;
    delete m_eagerTimer;
    m_chunkTimer = nullptr;
    m_eagerTimer = nullptr;
}

std::function<void(const AudioChunk&)> RecordingService::handOverAfterMicrophone() const {
    // The writer and the callback are copied into the function, so it still works after the
    // service is destroyed; the queue is held by reference and must outlive it. A callback set
    // later is not seen by chunks already on their way.
    return [writer = m_micWriter, callback = chunkCompletedCallback,
            &queue = m_queues.handOver()](const AudioChunk& chunk) {
        if (!callback)
            return;
        const auto handOver = [callback, chunk, &queue] {
            queue.async([callback, chunk] { callback(chunk); });
        };
        if (writer)
            writer->afterQueuedWork(handOver);
        else
            handOver();
    };
}

void RecordingService::rotateChunk() {
    if (m_currentSystemAudioFileURL && m_currentChunkStartTime) {
        closeChunk(false);
    } else {
        // No chunk open since a pause: the next one starts now.
        ++m_currentChunkIndex;
        if (auto opened = openChunkFiles(); !opened)
            return endWithError(opened.error());
    }
    // closeChunk(false) has already opened the next chunk, so only its start time remains to be
    // set.
    m_currentChunkStartTime = QDateTime::currentDateTime();
}

void RecordingService::finalizeChunk(bool isFinal) {
    if (isFinal)
        closeChunk(true);
    else
        rotateChunk();
}

void RecordingService::closeChunk(bool isFinal) {
    // With no chunk open nothing is counted or handed over, which also makes a repeated final
    // close do nothing.
    if (!m_currentSystemAudioFileURL || !m_currentChunkStartTime || !m_micWriter)
        return;
    ++m_closedChunkCount;
    // Built before the index moves on. Closing chunk 4 puts the names of chunk 4 in here, and only
    // then does the index become 5 and the writer receive "mic_audio_5.wav".
    const AudioChunk chunk{*m_currentSystemAudioFileURL,
                           m_files.micAudio(m_currentChunkIndex),
                           *m_currentChunkStartTime,
                           QDateTime::currentDateTime(),
                           isFinal,
                           false};
    // The microphone file is completed in its place in the sample stream, the
    // system audio on the recorder's queue; the hand-over waits for both.
    if (isFinal) {
        m_micWriter->finish();
        m_currentSystemAudioFileURL.reset();
    } else {
        ++m_currentChunkIndex;
        m_micWriter->startNext(m_files.micAudio(m_currentChunkIndex).toLocalFile());
        m_currentSystemAudioFileURL = m_files.systemAudio(m_currentChunkIndex);
    }
    const auto handOver = handOverAfterMicrophone();
    if (!m_systemAudioTap)
        return handOver(chunk);
    auto& recorder = *m_systemAudioTap;
    // The recorder outlives the work on its own queue.
    recorder.queue().async([&recorder, chunk, handOver] {
        // The result is not checked: the chunk is handed over even if its system audio could not
        // be written, so the consumer can meet a chunk without that file.
        writeSystemAudio(recorder.takeChunkData(), chunk.systemAudioURL.toLocalFile());
        handOver(chunk);
    });
}

void RecordingService::emitEagerChunk() {
    if (!m_currentChunkStartTime || !m_systemAudioTap)
        return;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const QString temporary = Paths::temporaryDirectory();
    // The index and start time are read on the main thread, before the work moves to the
    // recorder's queue. The microphone URL is only a placeholder name; no such file is written
    // here.
    AudioChunk chunk{RecordingChunkFiles::eagerSystemAudio(temporary, m_currentChunkIndex, ms),
                     RecordingChunkFiles::eagerMicPlaceholder(temporary),
                     *m_currentChunkStartTime,
                     {},
                     false,
                     true};
    auto& recorder = *m_systemAudioTap;
    recorder.queue().async([&recorder, chunk, handOver = handOverAfterMicrophone()]() mutable {
        // Unlike a closed chunk, a snapshot that could not be written is dropped.
        if (!writeSystemAudio(recorder.peekChunkData(), chunk.systemAudioURL.toLocalFile()))
            return;
        // Taken after the write, so the end time reflects when the snapshot was really made and
        // not when the timer fired.
        chunk.endTime = QDateTime::currentDateTime();
        handOver(chunk);
    });
}

Result<void> RecordingService::startMicrophoneEngine() {
    if (!m_audioEngine || m_micSampleRate <= 0)
        return Error(RecordingError{RecordingError::Case::failedToCreateAudioEngine, {}});
    m_audioEngine->stop();
    // Samples are handled directly on the thread that delivers them, while an error is posted to
    // the main thread, where endWithError() may change the service's state.
    auto started = m_audioEngine->start(
        [this](const float* samples, size_t frames) { handleMicrophoneBuffer(samples, frames); },
        [this](const Error& error) { MainThread::post(this, [this, error] { endWithError(error); }); });
    if (!started) {
        logger.error("Microphone did not start: %s", qPrintable(started.error().description));
        return Error(RecordingError{RecordingError::Case::failedToStartAudioEngine, {}});
    }
    return {};
}

void RecordingService::handleMicrophoneBuffer(const float* samples, size_t frames) {
    // The writer is made before the microphone starts and kept until it stopped.
    m_micWriter->append(samples, frames, m_microphoneMuted);
}

std::optional<QUrl> RecordingService::stopRecording() {
    if (!m_isRecording)
        return std::nullopt;
    endRecording();
    // A recording that ran but whose folder is absent also yields nothing.
    if (!QFileInfo(m_files.folder()).isDir())
        return std::nullopt;
    return recordingFolderURL();
}

void RecordingService::releaseSystemAudioTap() {
    if (!m_systemAudioTap)
        return;
    // Its queue may still be writing the last chunk: it finishes off the main thread.
    m_queues.handOver().async([recorder = std::shared_ptr<ProcessTapRecorder>(
                                   std::move(m_systemAudioTap))]() mutable { recorder.reset(); });
}

// The timers go first so that no rotation or snapshot can follow. The final chunk must be closed
// while the tap is still held, because closeChunk() queues its work on the tap's recorder. A final
// close leaves m_currentChunkIndex alone, so the metadata still sees the last chunk's index.
void RecordingService::endRecording() {
    stopTimers();
    // The last chunk is handed over first: the metadata's browser lookup can take a
    // while, and the meeting's save waits for that chunk's transcript only briefly.
    finalizeChunk(true);
    writeRecordingMetadata();
    if (m_systemAudioTap)
        m_systemAudioTap->stop();
    releaseSystemAudioTap();
    if (m_audioEngine)
        m_audioEngine->stop();
    m_currentChunkStartTime.reset();
    m_isRecording = false;
}

void RecordingService::endWithError(const Error& error) {
    // Tap and microphone can both report a failure; the first one ends the recording and later
    // ones stop here, so errorCallback is told once.
    if (!m_isRecording)
        return;
    logger.error("Recording ended: %s", qPrintable(error.description));
    endRecording();
    // Told once the metadata file queued by the stop is written.
    m_queues.handOver().async([self = QPointer<RecordingService>(this), error] {
        // The pointer is tested only on the main thread, where the service lives, since it may be
        // destroyed before this runs.
        MainThread::post([self, error] {
            if (self && self->errorCallback)
                self->errorCallback(error);
        });
    });
}

QMap<QString, QString> RecordingService::audioSourceDescription() {
    return RecordingMetadata::describeAudioSource(m_audioManager.selections().selectedProcess, m_browserFinder);
}

void RecordingService::writeRecordingMetadata() {
    // What only the main thread may read is taken now; the browser lookup (a process
    // scan and a sound-server query) and the disk write run on the hand-over queue.
    const RecordingMetadata metadata{m_sessionTimestamp, m_files.folder(), m_currentChunkIndex, chunkDuration,
                                     QDateTime::currentMSecsSinceEpoch()};
    // The job holds its own copies and does not touch the service, which may be gone by the time
    // it runs.
    m_queues.handOver().async(
        [metadata, selected = m_audioManager.selections().selectedProcess, finder = m_browserFinder] {
            metadata.write(RecordingMetadata::describeAudioSource(selected, finder));
        });
}
