/*
 * Turns a session's flags into the words, symbols, colours and enabled states of the floating bar.
 * of() copies the flags once, and the other non-static methods work from that copy, so answers
 * taken from the same value agree with each other. Where several flags are set together, the order
 * of the tests decides which one shows. Colours also depend on the appearance at the time of the
 * call.
 */
#include "FloatingBarState.h"

#include "session/RecordingViewModel.h"
#include "ui/components/Appearance.h"
#include "ui/components/Color.h"

FloatingBarState FloatingBarState::of(const RecordingViewModel& session) {
    // Filled by position, so the order must match the fields in the header. They are all bool, and
    // a swapped pair would still compile. The last value lands in writesNotes.
    return {session.isStartingMeeting(),
            session.isRecording(),
            session.isPaused(),
            session.isMicMuted(),
            session.isWaitingForTranscription(),
            session.isGeneratingAISummary(),
            session.isFinishingWithNotes()};
}

bool FloatingBarState::isStarting() const {
    // The session may still report a start under way when recording has begun; from then on it no
    // longer counts as starting.
    return isStartingMeeting && !isRecording;
}

bool FloatingBarState::isBusy() const {
    return isStarting() || isWaitingForTranscription || isGeneratingAISummary;
}

bool FloatingBarState::isGenerateAvailable() const {
    return isPaused && !isBusy();
}

QString FloatingBarState::statusText() const {
    // Busy states are tested before the pause: a paused meeting whose notes are being generated
    // reads "Generating", not "Paused".
    if (isStarting())
        return QStringLiteral("Starting");
    if (isGeneratingAISummary)
        return QStringLiteral("Generating");
    if (isWaitingForTranscription)
        return QStringLiteral("Finalizing");
    if (isPaused)
        return QStringLiteral("Paused");
    return QStringLiteral("Recording");
}

QColor FloatingBarState::statusColor() const {
    if (isStarting() || isGeneratingAISummary || isWaitingForTranscription)
        return Color::primaryAccent();
    return isPaused ? systemOrange() : systemRed();
}

QString FloatingBarState::pauseResumeLabel() const {
    return isPaused ? QStringLiteral("Resume recording") : QStringLiteral("Pause recording");
}

QString FloatingBarState::pauseResumeSymbol() const {
    return isPaused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
}

QColor FloatingBarState::pauseResumeColor() const {
    return isPaused ? Color::success() : Color::primaryText();
}

bool FloatingBarState::recordingControlsDisabled() const {
    // A pause alone does not disable these controls, otherwise Resume could not be pressed.
    return !isRecording || isBusy();
}

QString FloatingBarState::microphoneLabel() const {
    return isMicMuted ? QStringLiteral("Unmute microphone") : QStringLiteral("Mute microphone");
}

QString FloatingBarState::microphoneSymbol() const {
    return isMicMuted ? QStringLiteral("mic.slash") : QStringLiteral("mic");
}

QColor FloatingBarState::microphoneColor() const {
    return isMicMuted ? systemRed() : Color::primaryText();
}

QString FloatingBarState::generateButtonTitle() const {
    // Keep this order the same in generateButtonHelp(), so that title and tooltip describe the
    // same state. The last line is reached only when paused and not busy, which is exactly when
    // isGenerateAvailable() is true.
    if (isGeneratingAISummary)
        return QStringLiteral("Generating");
    if (isWaitingForTranscription)
        return QStringLiteral("Finalizing");
    if (isStarting())
        return QStringLiteral("Starting");
    if (!isPaused)
        return QStringLiteral("Pause to generate");
    return QStringLiteral("Generate notes");
}

QString FloatingBarState::generateButtonHelp() const {
    if (isGeneratingAISummary)
        return QStringLiteral("Generating enhanced AI notes");
    // The same wait follows a plain stop, so the help promises notes only when the finish will
    // write them.
    if (isWaitingForTranscription)
        return writesNotes ? QStringLiteral("Finalizing transcript before generating enhanced AI notes")
                           : QStringLiteral("Finishing the meeting without AI notes");
    if (isStarting())
        return QStringLiteral("Wait for recording to start");
    if (!isPaused)
        return QStringLiteral("Pause recording to unlock enhanced AI notes");
    return QStringLiteral("Generate enhanced AI notes");
}

QColor FloatingBarState::systemOrange() {
    return Appearance::shared().isDark() ? QColor(0xff9f0a) : QColor(0xff9500);
}

QColor FloatingBarState::systemRed() {
    return Appearance::shared().isDark() ? QColor(0xff453a) : QColor(0xff3b30);
}

QColor FloatingBarState::controlFill(bool hovered) {
    // The last number is the alpha out of 255: hovering raises it from 26 to 46 (about 18 %) on
    // dark, and from 13 to 24 (about 9 %) on light.
    if (Appearance::shared().isDark())
        return QColor(255, 255, 255, hovered ? 46 : 26);
    return QColor(0, 0, 0, hovered ? 24 : 13);
}
