#pragma once

#include "platform/Error.h"

#include <QString>

#include <optional>

// What the user is told when a recording stopped on its own because its sound
// server or last device went away: the cause, and that the meeting is kept.
class DeviceLossNotice {
public:
    // `cause` is the recording's own error; without one the device is blamed.
    static QString text(const std::optional<Error>& cause);
};
