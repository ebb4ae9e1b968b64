#pragma once

#include "platform/Error.h"

// Why a recording could not start or go on; description() is the user-facing message.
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
    };

    Case kind;
    QString detail;

    QString description() const;
    // Whether `error` is a recording that ran out of disk space.
    static bool meansDiskFull(const Error& error);
    // Domain "RecordingError", the case's position as code, the message as description.
    operator Error() const { return {QStringLiteral("RecordingError"), int(kind), description()}; }
};
