#pragma once

#include "platform/Error.h"

// Why a recording could not start or go on; description() is the user-facing
// message, in plain words with what to do. `detail` is the raw cause (a path,
// the sound server's words) for the log; the user never reads it.
struct RecordingError {
    enum class Case {
        failedToStartSystemAudioTap,
        failedToFindAudioProcess,
        failedToCreateRecordingDirectory,
        failedToCreateAudioEngine,
        failedToStartAudioEngine,
        noMicrophonePermission,
        audioSourceNotSelected,
        soundServerUnreachable,
        // A recording file could not be created or written: no space is left on its disk.
        diskFull,
        // A recording file could not be created or written for another reason.
        filesNotWritable,
    };

    Case kind;
    QString detail;

    QString description() const;
    // Whether `error` is a recording that ran out of disk space.
    static bool meansDiskFull(const Error& error);
    // Whether `error` is one of these, said for the user (another layer's
    // error, a transcription's say, is not a recording's to show).
    static bool isOne(const std::optional<Error>& error);
    // Domain "RecordingError", the case's position as code, the message as description.
    operator Error() const { return {QStringLiteral("RecordingError"), int(kind), description()}; }
};
