#pragma once

#include <QString>

// The one line under the permission rows: what the two permissions add up to.
namespace PermissionStatusLine {

enum class Kind { none, allGranted, requesting, denied, partlyGranted };

struct Facts {
    bool microphoneGranted = false;
    bool systemAudioGranted = false;
    bool requestingMicrophone = false;
    bool requestingSystemAudio = false;
    // The microphone or system audio cannot be recorded on this desktop now.
    bool microphoneUnavailable = false;
    bool systemAudioUnavailable = false;
};

// The first rule that holds: both granted, a request running, one of them
// unavailable, exactly one granted; otherwise no line.
Kind kind(const Facts& facts);

// The line's text. Where the desktop has sound settings to open, a denial
// points at them; where it has none, the text says what to check instead.
QString text(Kind kind, const Facts& facts, bool canOpenSoundSettings);

} // namespace PermissionStatusLine
