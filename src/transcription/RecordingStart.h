#pragma once

#include "platform/Error.h"

#include <QObject>

#include <functional>
#include <memory>

class AudioSourceManager;
class MicrophoneAuthorization;
class RecordingQueues;
class RecordingService;

// What must be in place before a recording starts: the user's leave to use
// the microphone (asked for when not yet decided), then a recording service
// whose folder exists and whose microphone is open, or the reason there is
// none, named as the user can act on it. The services it makes share its
// queues (RecordingQueues), which end with it, after those services.
//
// Main thread only; an answer still on its way is dropped with this object.
class RecordingStart {
public:
    RecordingStart(AudioSourceManager& audioManager, const MicrophoneAuthorization& microphone);
    ~RecordingStart();
    RecordingStart(const RecordingStart&) = delete;
    RecordingStart& operator=(const RecordingStart&) = delete;

    // Calls `done` on a later turn of the main thread: success when the
    // microphone may be used, else the missing permission, or the sound server
    // when it went away and did not answer again within the wait for it.
    void requestMicrophone(std::function<void(Result<void>)> done);
    // A service cutting chunks of `chunkSeconds`, ready to start.
    Result<std::unique_ptr<RecordingService>> makeService(int chunkSeconds) const;

private:
    AudioSourceManager& m_audioManager;
    const MicrophoneAuthorization& m_microphone;
    std::unique_ptr<RecordingQueues> m_queues;
    QObject m_context;
};
