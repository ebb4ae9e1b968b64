/*
 * Takes a recording through the two steps before it can run: permission for the microphone, then a
 * service with its folder made and its microphone open. Both steps tell an unreachable sound
 * server apart from their other failures, so the caller gets the cause that applies. Answers about
 * permission are delivered through the main thread's queue, while makeService() returns its result
 * directly.
 */
#include "RecordingStart.h"

#include "audio/AudioSourceManager.h"
#include "audio/RecordingError.h"
#include "audio/RecordingQueues.h"
#include "audio/RecordingService.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/PulseAudioContext.h"

#include <QDir>
#include <QPointer>

namespace {

Error noPermission() {
    return RecordingError{RecordingError::Case::noMicrophonePermission, {}};
}

Error noSoundServer() {
    return RecordingError{RecordingError::Case::soundServerUnreachable, {}};
}

} // namespace

RecordingStart::RecordingStart(AudioSourceManager& audioManager, const MicrophoneAuthorization& microphone)
    : m_audioManager(audioManager), m_microphone(microphone), m_queues(std::make_unique<RecordingQueues>()) {}

RecordingStart::~RecordingStart() = default;

void RecordingStart::requestMicrophone(std::function<void(Result<void>)> done) {
    if (m_microphone.authorizationStatus() == MicrophoneAuthorization::Status::authorized) {
        // Posted even though the answer is known, so `done` never runs inside this call.
        MainThread::post(&m_context, [done] { done({}); });
        return;
    }
    // No microphone may only mean a sound server that is coming back (restarted
    // a moment ago): asking waits for it. The answer may come on another thread.
    const QPointer<QObject> context(&m_context);
    // The microphone is captured by pointer and used once the answer arrives, so it must outlive
    // this object.
    m_microphone.requestAccess([context, microphone = &m_microphone, done](bool granted) {
        // The context is tested only after the hop to the main thread, where this object lives; it
        // is null once this object is gone, and `done` is then not called.
        MainThread::post([context, microphone, done, granted] {
            if (!context)
                return;
            if (granted)
                done({});
            else
                done(microphone->reachesSoundServer() ? noPermission() : noSoundServer());
        });
    });
}

Result<std::unique_ptr<RecordingService>> RecordingStart::makeService(int chunkSeconds) const {
    auto service = std::make_unique<RecordingService>(m_audioManager, *m_queues);
    service->chunkDuration = chunkSeconds;
    const QString folder = service->recordingFolderURL().toLocalFile();
    // mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        Log(QStringLiteral("RecordingStart")).error("Could not create the recording folder %s", qPrintable(folder));
        return Error(RecordingError{RecordingError::Case::failedToCreateRecordingDirectory, folder});
    }
    // Only an engine failure with no server defaults to be had is renamed; other errors pass
    // through unchanged. Either way the service is destroyed on return.
    if (auto opened = service->setupMicrophone(); !opened) {
        // The microphone cannot open without a sound server: name that, not the engine.
        if (opened.error() == Error(RecordingError{RecordingError::Case::failedToCreateAudioEngine, {}}) &&
            !m_audioManager.soundServer().defaults())
            return noSoundServer();
        return opened.error();
    }
    return service;
}
