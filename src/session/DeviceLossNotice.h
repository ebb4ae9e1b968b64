#pragma once

#include "platform/Error.h"

#include <QString>

#include <optional>

// What the user is told when a recording stopped on its own: in plain words
// why (the sound system went away, a sound device went away, the disk is
// full, or the recording's own reason), what of the meeting is kept, and what
// to do to go on. The sound server's names for its devices, and a full disk's
// file paths and system texts, never reach the user.
//
// The meeting is saved after the stop: text() is told at the stop, and
// afterSave() replaces it once the save has answered.
class DeviceLossNotice {
public:
    // What the notes store holds of the meeting once its save was tried.
    struct Kept {
        bool saved = false;
        // Without a save: how far into the meeting the last checkpoint of
        // this recording stored it, if one did.
        std::optional<double> storedSeconds;
        // Without a save: why, for the user (the store's failure text).
        QString saveFailure;
    };

    // `cause` is the recording's own error; without one a device is blamed.
    static QString text(const std::optional<Error>& cause);
    static QString afterSave(const std::optional<Error>& cause, const Kept& kept);
};
