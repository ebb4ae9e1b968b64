#include "RecordingError.h"

namespace {

const QString microphoneRemedy = QStringLiteral(
    "Check that a microphone is connected and chosen as the input in the sound settings, then try again.");

} // namespace

// Plain words only: the sound server's, the sound file library's and the
// system's own words name devices, streams and paths; they go to the log where
// the error is made.
QString RecordingError::description() const {
    switch (kind) {
    case Case::failedToStartSystemAudioTap:
        return QStringLiteral("The computer's sound could not be recorded. Make sure an output device is set as the "
                              "default output in the sound settings, then try again.");
    case Case::failedToFindAudioProcess:
        return QStringLiteral("The program whose sound was to be recorded could not be found. Start it, then try "
                              "again.");
    case Case::failedToCreateRecordingDirectory:
        return QStringLiteral("The folder for the recording could not be made in your Documents folder. Check that "
                              "the disk has free space and the folder can be written, then try again.");
    case Case::failedToCreateAudioEngine:
        return QStringLiteral("The microphone could not be opened. ") + microphoneRemedy;
    case Case::failedToStartAudioEngine:
        return QStringLiteral("The microphone could not be started. ") + microphoneRemedy;
    case Case::noMicrophonePermission:
        // On Linux every program may record: what is missing is a microphone.
        return QStringLiteral("No microphone was found, so nothing can be recorded. ") + microphoneRemedy;
    case Case::audioSourceNotSelected:
        return QStringLiteral("No sound to record was chosen. Choose what to record, then try again.");
    case Case::soundServerUnreachable:
        return QStringLiteral("The sound server (PulseAudio or PipeWire) can't be reached, so nothing can be "
                              "recorded. Check that it is running, then start the meeting again.");
    case Case::diskFull:
        // The file's path and the system's words mean nothing more to the user than this.
        return QStringLiteral("The disk is full, so nothing can be recorded. Free some disk space, then try again.");
    case Case::filesNotWritable:
        return QStringLiteral("The recording's sound files could not be written in your Documents folder. Check "
                              "that the folder can be written, then try again.");
    }
    return {};
}

bool RecordingError::meansDiskFull(const Error& error) {
    return isOne(error) && error.code == int(Case::diskFull);
}

bool RecordingError::isOne(const std::optional<Error>& error) {
    return error && error->domain == QLatin1String("RecordingError");
}
