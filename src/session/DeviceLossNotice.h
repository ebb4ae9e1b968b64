#pragma once

#include "platform/Error.h"

#include <QString>

#include <optional>

// What the user is told when a recording stopped on its own: in plain words
// why (the sound system went away, a sound device went away, or the
// recording's own reason), that the meeting so far is saved, and what to do
// to go on. The sound server's names for its devices never reach the user.
class DeviceLossNotice {
public:
    // `cause` is the recording's own error; without one a device is blamed.
    static QString text(const std::optional<Error>& cause);
};
