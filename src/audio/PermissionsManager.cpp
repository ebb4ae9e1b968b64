/*
 * Finds out whether the microphone and system audio can be recorded by opening each for a moment
 * and publishing the outcome. A request passes through probe(): the check runs on the utility pool
 * and returns a reason string, which is posted to the main thread, where the denial reason, the
 * published flag and the caller's completion follow in that order. An empty reason stands for
 * granted along the whole path. The accessibility answer needs no check and is only posted.
 */
#include "PermissionsManager.h"

#include "ProcessTapRecorder.h"
#include "platform/MainThread.h"
#include "platform/MicrophoneCapture.h"
#include "platform/ThreadPool.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

QString microphoneProblem(PulseAudioContext& soundServer) {
    auto microphone = MicrophoneCapture::open(soundServer);
    if (!microphone)
        return microphone.error().description;
    // Samples and later failures go to empty handlers, since only the outcome of opening and
    // starting counts here.
    auto started = microphone.value()->start([](const float*, size_t) {}, [](const Error&) {});
    return started ? QString() : started.error().description;
}

// A short test tap: whether all system audio can be captured right now.
QString systemAudioProblem(PulseAudioContext& soundServer) {
    ProcessTapRecorder recorder(AudioProcess::allSystemAudio(), soundServer);
    auto started = recorder.start();
    // After a failed start this returns at once, because the recorder never counted as running;
    // its destructor then invalidates the tap.
    recorder.stop();
    return started ? QString() : started.error().description;
}

} // namespace

PermissionsManager::PermissionsManager(UserDefaults& defaults, PulseAudioContext& soundServer,
                                       QObject* parent)
    : QObject(parent), m_defaults(defaults), m_soundServer(soundServer) {
    // A device plugged in or a server restarted while the user was elsewhere
    // shows when the application comes back to the front.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refreshPermissions();
        });
}

// The check may outlive this object, so it must not touch it. `done` may use its raw `this`,
// because `self` is tested right before the call on the main thread, where this object lives.
void PermissionsManager::probe(std::function<QString()> check, std::function<void(const QString&)> done) {
    QPointer<PermissionsManager> self(this);
    ThreadPool::runUtility([self, check = std::move(check), done = std::move(done)] {
        const QString reason = check();
        MainThread::post([self, done, reason] {
            if (self)
                done(reason);
        });
    });
}

void PermissionsManager::requestMicrophonePermission(std::function<void(bool)> completion) {
    probe([&soundServer = m_soundServer] { return microphoneProblem(soundServer); },
          [this, completion = std::move(completion)](const QString& reason) {
              // Stored before the flag is published, so code reacting to the flag already finds
              // the reason that belongs to it.
              m_microphoneDenialReason = reason;
              microphonePermissionGranted = reason.isEmpty();
              if (completion)
                  completion(reason.isEmpty());
          });
}

void PermissionsManager::requestSystemAudioPermission(std::function<void(bool)> completion) {
    // Recorded before the probe, so the request is remembered even if the probe ends in a denial.
    // checkSystemAudioPermission() differs only in leaving this key alone.
    m_defaults.set(systemAudioPermissionPreviouslyRequestedDefaultsKey, true);
    probeSystemAudio(std::move(completion));
}

void PermissionsManager::checkSystemAudioPermission(std::function<void(bool)> completion) {
    probeSystemAudio(std::move(completion));
}

void PermissionsManager::probeSystemAudio(std::function<void(bool)> completion) {
    probe([&soundServer = m_soundServer] { return systemAudioProblem(soundServer); },
          [this, completion = std::move(completion)](const QString& reason) {
              m_systemAudioDenialReason = reason;
              updateSystemAudioPermission(reason.isEmpty(), true);
              if (completion)
                  completion(reason.isEmpty());
          });
}

void PermissionsManager::updateSystemAudioPermission(bool granted, bool markPreviouslyGranted) {
    systemAudioPermissionGranted = granted;
    m_defaults.set(systemAudioPermissionGrantedDefaultsKey, granted);
    // This key is only ever set to true here: a grant followed by a denial leaves "granted" false
    // and "previously granted" true.
    if (markPreviouslyGranted && granted)
        m_defaults.set(systemAudioPermissionPreviouslyGrantedDefaultsKey, true);
}

void PermissionsManager::refreshPermissions() {
    requestMicrophonePermission({});
    checkSystemAudioPermission({});
    checkAccessibilityPermission({});
}

void PermissionsManager::checkAccessibilityPermission(std::function<void(bool)> completion) {
    QPointer<PermissionsManager> self(this);
    MainThread::post([self, completion = std::move(completion)] {
        if (!self)
            return;
        self->accessibilityPermissionGranted = true;
        if (completion)
            completion(true);
    });
}
