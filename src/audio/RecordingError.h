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
    };

    Case kind;
    QString detail;

    QString description() const;
    // Domain "RecordingError", the case's position as code, the message as description.
    operator Error() const { return {QStringLiteral("RecordingError"), int(kind), description()}; }
};
