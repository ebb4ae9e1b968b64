#include "RecordingStart.h"

#include "audio/AudioSourceManager.h"
#include "audio/RecordingError.h"
#include "audio/RecordingQueues.h"
#include "audio/RecordingService.h"
#include "platform/MainThread.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/PulseAudioContext.h"

#include <QDir>

namespace {

Error noPermission() {
    return RecordingError{RecordingError::Case::noMicrophonePermission, {}};
}

} // namespace

RecordingStart::RecordingStart(AudioSourceManager& audioManager, const MicrophoneAuthorization& microphone)
    : m_audioManager(audioManager), m_microphone(microphone), m_queues(std::make_unique<RecordingQueues>()) {}

RecordingStart::~RecordingStart() = default;

void RecordingStart::requestMicrophone(std::function<void(Result<void>)> done) {
    switch (m_microphone.authorizationStatus()) {
    case MicrophoneAuthorization::Status::authorized:
        break;
    case MicrophoneAuthorization::Status::notDetermined:
        m_microphone.requestAccess([this, done](bool granted) {
            MainThread::post(&m_context,
                             [done, granted] { done(granted ? Result<void>() : noPermission()); });
        });
        return;
    case MicrophoneAuthorization::Status::denied:
    case MicrophoneAuthorization::Status::restricted:
        MainThread::post(&m_context, [done] { done(noPermission()); });
        return;
    }
    MainThread::post(&m_context, [done] { done({}); });
}

Result<std::unique_ptr<RecordingService>> RecordingStart::makeService(int chunkSeconds) const {
    auto service = std::make_unique<RecordingService>(m_audioManager, *m_queues);
    service->chunkDuration = chunkSeconds;
    const QString folder = service->recordingFolderURL().toLocalFile();
    if (!QDir().mkpath(folder))
        return Error(RecordingError{RecordingError::Case::failedToCreateRecordingDirectory, folder});
    if (auto opened = service->setupMicrophone(); !opened) {
        // The microphone cannot open without a sound server: name that, not the engine.
        if (opened.error() == Error(RecordingError{RecordingError::Case::failedToCreateAudioEngine, {}}) &&
            !m_audioManager.soundServer().defaults())
            return Error(RecordingError{RecordingError::Case::soundServerUnreachable, {}});
        return opened.error();
    }
    return service;
}
