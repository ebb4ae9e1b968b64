#include "RecordingError.h"

QString RecordingError::description() const {
    switch (kind) {
    case Case::failedToStartSystemAudioTap:
        return QStringLiteral(
                   "Failed to start system audio tap. Make sure an output device is set as the default output "
                   "in the sound settings. Details: ") +
               detail;
    case Case::failedToFindAudioProcess:
        return QStringLiteral("Failed to find audio process: ") + detail;
    case Case::failedToCreateRecordingDirectory:
        return QStringLiteral("Failed to create recording directory at ") + detail;
    case Case::failedToCreateAudioEngine:
        return QStringLiteral("Failed to create audio engine");
    case Case::failedToStartAudioEngine:
        return QStringLiteral("Failed to start audio engine");
    case Case::noMicrophonePermission:
        return QStringLiteral("Microphone permission not granted");
    case Case::audioSourceNotSelected:
        return QStringLiteral("No audio source selected");
    case Case::soundServerUnreachable:
        return QStringLiteral("The sound server (PulseAudio or PipeWire) can't be reached, so nothing can be "
                              "recorded. Check that it is running, then start the meeting again.");
    case Case::diskFull:
        // The file's path and the system's words mean nothing more to the user than this.
        return QStringLiteral("The disk is full, so nothing can be recorded. Free some disk space, then try again.");
    }
    return {};
}

bool RecordingError::meansDiskFull(const Error& error) {
    return error.domain == QLatin1String("RecordingError") && error.code == int(Case::diskFull);
}
