#pragma once

#include "platform/ObservableObject.h"
#include "platform/Published.h"

#include <QObject>
#include <QString>

#include <functional>

class PulseAudioContext;
class UserDefaults;

// Whether the application may record the microphone and system audio. Linux has
// no per-application audio permission, so the answers say what is true: granted
// when the default source (microphone) or the default sink's monitor (system
// audio) can be opened for recording, denied with the reason otherwise. There is
// no accessibility trust to ask for, so that is always granted.
//
// Every activation of the application re-checks all three. Main thread only. Checks run on the utility pool;
// completions run on the main thread after the published flag has been set.
class PermissionsManager : public QObject, public ObservableObject {
    Q_OBJECT
public:
    // The checks go through `soundServer`, which outlives the checks still running
    // when this object goes.
    PermissionsManager(UserDefaults& defaults, PulseAudioContext& soundServer, QObject* parent = nullptr);

    Published<bool> microphonePermissionGranted{*this, false};
    Published<bool> systemAudioPermissionGranted{*this, false};
    Published<bool> accessibilityPermissionGranted{*this, false};

    const QString systemAudioPermissionGrantedDefaultsKey = QStringLiteral("systemAudioPermissionGranted");
    const QString systemAudioPermissionPreviouslyGrantedDefaultsKey =
        QStringLiteral("systemAudioPermissionPreviouslyGranted");
    const QString systemAudioPermissionPreviouslyRequestedDefaultsKey =
        QStringLiteral("systemAudioPermissionPreviouslyRequested");

    // Why the last check found the microphone or system audio unavailable; empty when granted.
    const QString& microphoneDenialReason() const { return m_microphoneDenialReason; }
    const QString& systemAudioDenialReason() const { return m_systemAudioDenialReason; }

    void requestMicrophonePermission(std::function<void(bool)> completion);
    void requestSystemAudioPermission(std::function<void(bool)> completion);
    void checkSystemAudioPermission(std::function<void(bool)> completion);
    void refreshPermissions();
    void checkAccessibilityPermission(std::function<void(bool)> completion);
    void updateSystemAudioPermission(bool granted, bool markPreviouslyGranted);
    // True when the last system-audio check failed for a reason.
    bool isSystemAudioPermissionDenied() const { return !m_systemAudioDenialReason.isEmpty(); }

private:
    // Runs a probe off the main thread; hands its reason (empty: granted) back on the main thread.
    void probe(std::function<QString()> check, std::function<void(const QString&)> done);
    void probeSystemAudio(std::function<void(bool)> completion);

    UserDefaults& m_defaults;
    PulseAudioContext& m_soundServer;
    QString m_microphoneDenialReason;
    QString m_systemAudioDenialReason;
};
