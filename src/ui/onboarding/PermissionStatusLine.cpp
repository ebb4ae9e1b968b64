/*
 * Reduces the state of the two permissions to one kind, then turns that kind into a sentence. Both
 * steps are plain functions of their arguments, so callers should pass text the same facts that
 * gave the kind.
 */
#include "PermissionStatusLine.h"

namespace PermissionStatusLine {

// The order of the tests matters: with the microphone granted and system audio unavailable the
// result is denied, not partlyGranted, and two grants win even over a running request.
Kind kind(const Facts& facts) {
    if (facts.microphoneGranted && facts.systemAudioGranted)
        return Kind::allGranted;
    if (facts.requestingMicrophone || facts.requestingSystemAudio)
        return Kind::requesting;
    if (facts.microphoneUnavailable || facts.systemAudioUnavailable)
        return Kind::denied;
    if (facts.microphoneGranted != facts.systemAudioGranted)
        return Kind::partlyGranted;
    return Kind::none;
}

namespace {
// Expects at least one permission to be unavailable, as the denied kind ensures; the last return
// takes system audio to be the one.
QString whatToCheck(const Facts& facts) {
    if (facts.microphoneUnavailable && facts.systemAudioUnavailable)
        return QStringLiteral("The microphone and system audio can't be recorded. Check that the sound server is "
                              "running with a microphone and an output device.");
    if (facts.microphoneUnavailable)
        return QStringLiteral("The microphone can't be recorded. Check that a microphone is connected and set as "
                              "the default input.");
    return QStringLiteral("System audio can't be recorded. Check that an output device is set as the default "
                          "output.");
}
} // namespace

QString text(Kind kind, const Facts& facts, bool canOpenSoundSettings) {
    switch (kind) {
    case Kind::allGranted:
        return QStringLiteral("All permissions granted");
    case Kind::requesting:
        return QStringLiteral("Requesting permissions...");
    case Kind::denied:
        return canOpenSoundSettings ? QStringLiteral("Permission denied. Open Sound Settings to allow access.")
                                    : whatToCheck(facts);
    case Kind::partlyGranted:
        return QStringLiteral("Click on each permission above to grant access");
    case Kind::none:
        break;
    }
    // Kind::none has no sentence, so the text is empty.
    return {};
}

} // namespace PermissionStatusLine
