#include "RecordingService.h"

#include "AudioFile.h"
#include "AudioSourceManager.h"
#include "ProcessTapRecorder.h"
#include "RecordingError.h"
#include "RecordingFolder.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/MicrophoneCapture.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

namespace {

const Log logger(QStringLiteral("RecordingService"));

// One queue for every service, never joined: chunks reach the consumer in the
// order they were made (a final chunk before the snapshots of the next one), and
// a consumer that waits on the main thread cannot deadlock a service being
// released there.
SerialQueue& handOverQueue() {
    static auto* queue = new SerialQueue("RecordingService.chunkHandOver");
    return *queue;
}

bool writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

RecordingService::RecordingService(AudioSourceManager& audioManager, QObject* parent)
    : QObject(parent), m_audioManager(audioManager) {
    const auto folder =
        RecordingFolder::create(Paths::homeDocumentsDirectory(), QDateTime::currentDateTime());
    m_sessionTimestamp = folder.sessionTimestamp;
    m_recordingFolderURL = QUrl::fromLocalFile(folder.path);
}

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
}

QString RecordingService::folderFile(const QString& name) const {
    return QDir(m_recordingFolderURL.toLocalFile()).filePath(name);
}

Result<void> RecordingService::setupMicrophone() {
    auto engine = MicrophoneCapture::open();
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

Result<void> RecordingService::startRecording() {
    if (m_isRecording)
        return {};
    m_systemAudioTap = std::make_unique<ProcessTapRecorder>(AudioProcess::allSystemAudio());
    m_systemAudioTap->failureCallback = [this](const Error& error) {
        MainThread::post(this, [this, error] { endWithError(error); });
    };
    if (auto started = m_systemAudioTap->start(); !started) {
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
        if (auto file = detachMicrophoneFile()) {
            file->close();
            QFile::remove(file->path());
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
    QDir().rmdir(m_recordingFolderURL.toLocalFile());
}

Result<std::unique_ptr<AudioFile>> RecordingService::openMicrophoneFile(qint64 index) const {
    if (m_micSampleRate <= 0)
        return Error(RecordingError{RecordingError::Case::failedToCreateAudioEngine, {}});
    return AudioFile::openForWriting(folderFile(QStringLiteral("mic_audio_%1.wav").arg(index)),
                                     m_micSampleRate);
}

QUrl RecordingService::systemAudioURL(qint64 index) const {
    return QUrl::fromLocalFile(folderFile(QStringLiteral("system_audio_%1.wav").arg(index)));
}

Result<void> RecordingService::openChunkFiles() {
    auto file = openMicrophoneFile(m_currentChunkIndex);
    if (!file)
        return file.error();
    m_currentSystemAudioFileURL = systemAudioURL(m_currentChunkIndex);
    std::lock_guard lock(m_micMutex);
    m_currentMicAudioFile = std::move(file.value());
    return {};
}

std::unique_ptr<AudioFile> RecordingService::detachMicrophoneFile() {
    std::lock_guard lock(m_micMutex);
    return std::move(m_currentMicAudioFile);
}

void RecordingService::startTimers() {
    if (m_chunkTimer)
        return;
    m_chunkTimer = new QTimer(this);
    m_chunkTimer->setInterval(int(chunkDuration * 1000));
    connect(m_chunkTimer, &QTimer::timeout, this, [this] {
        if (m_isRecording)
            rotateChunk();
    });
    m_eagerTimer = new QTimer(this);
    m_eagerTimer->setInterval(int(eagerInterval * 1000));
    connect(m_eagerTimer, &QTimer::timeout, this, [this] {
        if (m_isRecording)
            emitEagerChunk();
    });
    m_chunkTimer->start();
    m_eagerTimer->start();
}

void RecordingService::stopTimers() {
    delete m_chunkTimer;
    delete m_eagerTimer;
    m_chunkTimer = nullptr;
    m_eagerTimer = nullptr;
}

void RecordingService::writeSystemAudio() {
    if (!m_systemAudioTap)
        return;
    auto& recorder = *m_systemAudioTap;
    const auto data = recorder.queue().sync([&recorder] { return recorder.takeChunkData(); });
    if (data && !writeAtomically(m_currentSystemAudioFileURL->toLocalFile(), *data))
        logger.error("Could not write %s", qPrintable(m_currentSystemAudioFileURL->toLocalFile()));
}

void RecordingService::handOver(const AudioChunk& chunk) {
    if (chunkCompletedCallback)
        handOverQueue().async([callback = chunkCompletedCallback, chunk] { callback(chunk); });
}

void RecordingService::rotateChunk() {
    Result<void> opened;
    if (m_currentSystemAudioFileURL && m_currentChunkStartTime) {
        opened = closeChunk(false);
    } else {
        // No chunk open since a pause: the next one starts now.
        ++m_currentChunkIndex;
        opened = openChunkFiles();
    }
    if (!opened)
        return endWithError(opened.error());
    m_currentChunkStartTime = QDateTime::currentDateTime();
}

void RecordingService::finalizeChunk(bool isFinal) {
    if (isFinal)
        closeChunk(true);
    else
        rotateChunk();
}

Result<void> RecordingService::closeChunk(bool isFinal) {
    if (!m_currentSystemAudioFileURL || !m_currentChunkStartTime)
        return {};
    writeSystemAudio();
    std::unique_ptr<AudioFile> finished;
    Result<std::unique_ptr<AudioFile>> next = std::unique_ptr<AudioFile>();
    {
        // One step for the audio thread: it writes either into the finished file
        // or into the next one, never into a file that is being closed.
        std::lock_guard lock(m_micMutex);
        finished = std::move(m_currentMicAudioFile);
        if (!isFinal) {
            next = openMicrophoneFile(m_currentChunkIndex + 1);
            if (next)
                m_currentMicAudioFile = std::move(next.value());
        }
    }
    if (!finished)
        return {};
    finished->close();
    const AudioChunk chunk{*m_currentSystemAudioFileURL,
                           QUrl::fromLocalFile(finished->path()),
                           *m_currentChunkStartTime,
                           QDateTime::currentDateTime(),
                           isFinal,
                           false};
    if (isFinal || !next) {
        m_currentSystemAudioFileURL.reset();
    } else {
        ++m_currentChunkIndex;
        m_currentSystemAudioFileURL = systemAudioURL(m_currentChunkIndex);
    }
    handOver(chunk);
    if (!next)
        return next.error();
    return {};
}

void RecordingService::emitEagerChunk() {
    if (!m_currentChunkStartTime || !m_systemAudioTap)
        return;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const QString eagerPath =
        QDir(Paths::temporaryDirectory())
            .filePath(QStringLiteral("eager_system_%1_%2.wav").arg(m_currentChunkIndex).arg(ms));
    auto& recorder = *m_systemAudioTap;
    const auto data = recorder.queue().sync([&recorder] { return recorder.peekChunkData(); });
    if (!data || !writeAtomically(eagerPath, *data))
        return;
    handOver({QUrl::fromLocalFile(eagerPath),
              QUrl::fromLocalFile(
                  QDir(Paths::temporaryDirectory()).filePath(QStringLiteral("eager_mic_placeholder.wav"))),
              *m_currentChunkStartTime, QDateTime::currentDateTime(), false, true});
}

Result<void> RecordingService::startMicrophoneEngine() {
    if (!m_audioEngine || m_micSampleRate <= 0)
        return Error(RecordingError{RecordingError::Case::failedToCreateAudioEngine, {}});
    m_audioEngine->stop();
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
    std::lock_guard lock(m_micMutex);
    if (!m_currentMicAudioFile)
        return;
    if (m_microphoneMuted) {
        if (m_silenceBuffer.size() < frames)
            m_silenceBuffer.resize(frames);
        std::fill_n(m_silenceBuffer.begin(), frames, 0.0f);
        samples = m_silenceBuffer.data();
    }
    // A failed write loses the samples not yet on disk; later ones are written as usual.
    m_currentMicAudioFile->write(samples, frames);
}

std::optional<QUrl> RecordingService::stopRecording() {
    if (!m_isRecording)
        return std::nullopt;
    endRecording();
    if (!QFileInfo(m_recordingFolderURL.toLocalFile()).isDir())
        return std::nullopt;
    return m_recordingFolderURL;
}

void RecordingService::endRecording() {
    stopTimers();
    finalizeChunk(true);
    if (m_systemAudioTap)
        m_systemAudioTap->stop();
    m_systemAudioTap.reset();
    if (m_audioEngine)
        m_audioEngine->stop();
    m_currentChunkStartTime.reset();
    m_isRecording = false;
    writeRecordingMetadata();
}

void RecordingService::endWithError(const Error& error) {
    if (!m_isRecording)
        return;
    logger.error("Recording ended: %s", qPrintable(error.description));
    endRecording();
    if (errorCallback)
        errorCallback(error);
}

QMap<QString, QString> RecordingService::audioSourceDescription() {
    const auto selected = m_audioManager.selections().selectedProcess;
    if (!selected) {
        auto browser = m_browserFinder.findDefaultBrowserAudioProcess();
        const QString name = browser ? browser.value().name : QStringLiteral("Default Browser");
        return {{QStringLiteral("type"), QStringLiteral("default_browser")},
                {QStringLiteral("id"), QStringLiteral("default_browser")},
                {QStringLiteral("name"), name},
                {QStringLiteral("bundleID"), QStringLiteral("N/A")}};
    }
    return {{QStringLiteral("type"), QStringLiteral("process")},
            {QStringLiteral("id"), selected->id},
            {QStringLiteral("name"), selected->name},
            {QStringLiteral("bundleID"), selected->bundleIdentifier.value_or(QStringLiteral("N/A"))}};
}

void RecordingService::writeRecordingMetadata() {
    QJsonArray chunks;
    for (qint64 i = 0; i <= m_currentChunkIndex; ++i)
        chunks.append(
            QJsonObject{{QStringLiteral("index"), i},
                        {QStringLiteral("systemAudio"), QStringLiteral("system_audio_%1.wav").arg(i)},
                        {QStringLiteral("micAudio"), QStringLiteral("mic_audio_%1.wav").arg(i)}});
    QJsonObject source;
    const auto description = audioSourceDescription();
    for (auto it = description.begin(); it != description.end(); ++it)
        source.insert(it.key(), it.value());
    const QJsonObject metadata{
        {QStringLiteral("sessionTimestamp"), m_sessionTimestamp},
        {QStringLiteral("totalChunks"), m_currentChunkIndex + 1},
        {QStringLiteral("recordingPath"), m_recordingFolderURL.toLocalFile()},
        {QStringLiteral("isDirectory"), true},
        {QStringLiteral("chunks"), chunks},
        {QStringLiteral("recordingDate"), double(QDateTime::currentMSecsSinceEpoch()) / 1000.0},
        {QStringLiteral("chunkDurationSeconds"), chunkDuration},
        {QStringLiteral("audioSource"), source},
    };
    QFile file(folderFile(QStringLiteral("recording_metadata.json")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QJsonDocument(metadata).toJson(QJsonDocument::Indented)) < 0)
        logger.error("Could not write the recording metadata");
}
