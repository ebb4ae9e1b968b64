#include "DeviceLossNotice.h"

#include "audio/RecordingError.h"
#include "platform/PulseAudioWait.h"
#include "store/Note.h"

namespace {

const QString savedSoFar = QStringLiteral("The meeting so far is saved.");

// Why the recording stopped, and what brings it back once the meeting is saved.
struct StopStory {
    QString why;
    QString toGoOn;
    bool diskFull = false;
};

StopStory storyOf(const std::optional<Error>& cause) {
    if (cause && RecordingError::meansDiskFull(*cause))
        return {QStringLiteral("Recording stopped because the disk is full."),
                QStringLiteral("Free some disk space first, then open the meeting and click Resume Recording."),
                true};
    if (cause && PulseAudioWait::isServerGone(*cause))
        return {QStringLiteral("Recording stopped because the sound system went away."),
                QStringLiteral("Start the sound system again (log out and back in if it does not come back on its "
                               "own), then open the meeting and click Resume Recording.")};
    // The sound server's own words name its devices, which mean nothing to the user.
    if (!cause || cause->domain == PulseAudioWait::errorDomain)
        return {QStringLiteral("Recording stopped because a sound device went away."),
                QStringLiteral("Connect the microphone or speakers again, then open the meeting and click Resume "
                               "Recording.")};
    // Only the recording's own texts are written for the user; another layer's
    // words (a stream, a file's path) went to the log where they were made.
    if (cause->domain != QLatin1String("RecordingError"))
        return {QStringLiteral("Recording stopped because the sound could not be recorded."),
                QStringLiteral("To go on recording it, open the meeting and click Resume Recording.")};
    QString said = cause->description;
    // A cause that is already a sentence keeps its one full stop.
    while (said.endsWith(QLatin1Char('.')))
        said.chop(1);
    return {QStringLiteral("Recording stopped: ") + said + QLatin1Char('.'),
            QStringLiteral("To go on recording it, open the meeting and click Resume Recording.")};
}

// A full disk kept the meeting from being saved: what the store holds of it is
// what its checkpoints wrote before the disk filled.
// Leaving the meeting's screen saves the meeting the session still holds; one
// the list does not show yet is opened by Recording > Start.
QString unsavedOnFullDisk(const QString& why, const std::optional<double>& storedSeconds) {
    const bool listed = storedSeconds && *storedSeconds >= 1;
    const QString kept =
        listed ? QStringLiteral("It is stored as it stood after %1; what came later is still open in BrindleQuorum.")
                     .arg(formatMeetingDuration(*storedSeconds))
               : QStringLiteral("Nothing of this recording is stored yet; it is still open in BrindleQuorum.");
    const QString open = listed ? QStringLiteral("open the meeting")
                                : QStringLiteral("choose Recording > Start, which opens this meeting,");
    return why + QStringLiteral(" The meeting could not be saved either. ") + kept +
           QStringLiteral(" Free some disk space, then ") + open +
           QStringLiteral(" and go back to the list, which saves it; Resume Recording then goes on recording it.");
}

} // namespace

QString DeviceLossNotice::text(const std::optional<Error>& cause) {
    const StopStory story = storyOf(cause);
    // Nothing can be said to be saved on a full disk before the save has answered.
    if (story.diskFull)
        return story.why + QStringLiteral(" The meeting so far is being saved.");
    return story.why + QLatin1Char(' ') + savedSoFar + QLatin1Char(' ') + story.toGoOn;
}

QString DeviceLossNotice::afterSave(const std::optional<Error>& cause, const Kept& kept) {
    const StopStory story = storyOf(cause);
    if (kept.saved)
        return story.why + QLatin1Char(' ') + savedSoFar + QLatin1Char(' ') + story.toGoOn;
    if (story.diskFull)
        return unsavedOnFullDisk(story.why, kept.storedSeconds);
    return story.why + QLatin1Char(' ') + kept.saveFailure;
}
