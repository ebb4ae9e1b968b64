#include "DeviceLossNotice.h"

#include "platform/PulseAudioWait.h"

namespace {
const QString saved = QStringLiteral("The meeting so far is saved.");
} // namespace

QString DeviceLossNotice::text(const std::optional<Error>& cause) {
    const bool fromSoundServer = cause && cause->domain == PulseAudioWait::errorDomain;
    if (cause && PulseAudioWait::isServerGone(*cause))
        return QStringLiteral("Recording stopped because the sound system went away. %1 Start the sound system "
                              "again (log out and back in if it does not come back on its own), then open the "
                              "meeting and click Resume Recording.")
            .arg(saved);
    // The sound server's own words name its devices, which mean nothing to the user.
    if (!cause || fromSoundServer)
        return QStringLiteral("Recording stopped because a sound device went away. %1 Connect the microphone or "
                              "speakers again, then open the meeting and click Resume Recording.")
            .arg(saved);
    QString said = cause->description;
    // A cause that is already a sentence keeps its one full stop.
    while (said.endsWith(QLatin1Char('.')))
        said.chop(1);
    return QStringLiteral("Recording stopped: %1. %2 To go on recording it, open the meeting and click Resume "
                          "Recording.")
        .arg(said, saved);
}
