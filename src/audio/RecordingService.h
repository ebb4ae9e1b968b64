#pragma once

#include "AudioChunk.h"
#include "AudioSource.h"
#include "DefaultBrowserFinder.h"
#include "RecordingChunkFiles.h"
#include "platform/Error.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AudioSourceManager;
class MicrophoneCapture;
class MicrophoneChunkWriter;
class ProcessTapRecorder;
class RecordingQueues;
class QTimer;

// Records one recording: all system audio through a ProcessTapRecorder and the
// microphone, cut into numbered chunks of chunkDuration seconds in the recording
// folder ("system_audio_<i>.wav", "mic_audio_<i>.wav"), an eager snapshot of the
// running chunk's system audio every 3 s in the temporary folder, and
// "recording_metadata.json" at the stop, written off the main thread before the
// last chunk is handed over.
//
// Threads: every operation and field on the main thread, which never waits for
// the disk: the system audio of a chunk or snapshot is written on the tap
// recorder's queue, the microphone on a writer queue (MicrophoneChunkWriter)
// fed from the sound server's thread. A chunk is handed over once both of its
// files are complete, to chunkCompletedCallback, one at a time and in the order
// the chunks were made, on the hand-over queue of the queues it is given
// (RecordingQueues), which outlive it.
// errorCallback runs on the main thread when a running recording had to end (a
// device lost, files that could not be opened) after everything recorded so far
// was handed on to be written and the metadata file was written.
class RecordingService : public QObject {
    Q_OBJECT
public:
    // Records through `audioManager`'s sound-server connection; `queues` outlive the service.
    RecordingService(AudioSourceManager& audioManager, RecordingQueues& queues, QObject* parent = nullptr);
    ~RecordingService() override;

    Result<void> setupMicrophone();
    Result<void> startRecording();
    // The recording folder, or nothing when no recording was running.
    std::optional<QUrl> stopRecording();
    void finalizeChunk(bool isFinal);

    double chunkDuration = 10.0;
    static constexpr double eagerInterval = 3.0;
    std::function<void(const AudioChunk&)> chunkCompletedCallback;
    std::function<void(const Error&)> errorCallback;

    // While muted the microphone file receives silence of the same length.
    bool isMicrophoneMuted() const { return m_microphoneMuted; }
    void setMicrophoneMuted(bool muted) { m_microphoneMuted = muted; }

    bool isRecording() const { return m_isRecording; }
    qint64 currentChunkIndex() const { return m_currentChunkIndex; }
    // The chunks this recording has closed, the last one included once the
    // recording ends; each reaches the chunk callback a moment later.
    qint64 closedChunkCount() const { return m_closedChunkCount; }
    const QString& sessionTimestamp() const { return m_sessionTimestamp; }
    QUrl recordingFolderURL() const { return QUrl::fromLocalFile(m_files.folder()); }

    // Reads the default browser's playback stream when no application is selected:
    // a process scan and a sound-server query, so not on the main thread.
    QMap<QString, QString> audioSourceDescription();

private:
    void startTimers();
    void stopTimers();
    void rotateChunk();
    Result<void> openChunkFiles();
    void closeChunk(bool isFinal);
    void emitEagerChunk();
    Result<void> startMicrophoneEngine();
    void handleMicrophoneBuffer(const float* samples, size_t frames);
    // Queues the write of "recording_metadata.json" as the recording stands now.
    void writeRecordingMetadata();
    // The hand-over of a chunk whose system audio is written (or was not there):
    // it follows every microphone file step asked for before it.
    std::function<void(const AudioChunk&)> handOverAfterMicrophone() const;
    void microphoneFileFailed(const Error& error);
    void releaseSystemAudioTap();
    void endRecording();
    void endWithError(const Error& error);
    void abandonStart();

    AudioSourceManager& m_audioManager;
    RecordingQueues& m_queues;
    DefaultBrowserFinder m_browserFinder;
    std::unique_ptr<ProcessTapRecorder> m_systemAudioTap;
    std::unique_ptr<MicrophoneCapture> m_audioEngine;
    std::shared_ptr<MicrophoneChunkWriter> m_micWriter;
    double m_micSampleRate = 0;
    QString m_sessionTimestamp;
    RecordingChunkFiles m_files;
    std::optional<QUrl> m_currentSystemAudioFileURL;
    qint64 m_currentChunkIndex = 0;
    qint64 m_closedChunkCount = 0;
    QTimer* m_chunkTimer = nullptr;
    QTimer* m_eagerTimer = nullptr;
    bool m_isRecording = false;
    std::optional<QDateTime> m_currentChunkStartTime;
    std::atomic<bool> m_microphoneMuted{false};
};
