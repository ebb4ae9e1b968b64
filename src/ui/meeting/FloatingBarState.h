#pragma once

#include <QColor>
#include <QString>

class RecordingViewModel;

// What the running meeting's floating bar shows for one moment of the session:
// the session's flags and everything the bar derives from them. Made afresh on
// every redraw; nothing here is remembered between two.
struct FloatingBarState {
    bool isStartingMeeting = false;
    bool isRecording = false;
    bool isPaused = false;
    bool isMicMuted = false;
    bool isWaitingForTranscription = false;
    bool isGeneratingAISummary = false;
    // The meeting's finish under way writes its AI notes; a plain stop does not.
    bool writesNotes = false;

    static FloatingBarState of(const RecordingViewModel& session);

    // Started but not yet recording.
    bool isStarting() const;
    // Starting, finalizing the transcript or generating notes.
    bool isBusy() const;
    // Generate notes is unlocked only while paused and not busy.
    bool isGenerateAvailable() const;

    // "Starting", "Generating", "Finalizing", "Paused" or "Recording".
    QString statusText() const;
    QColor statusColor() const;

    QString pauseResumeLabel() const;
    QString pauseResumeSymbol() const;
    QColor pauseResumeColor() const;
    // Pause and resume, and the microphone: only while recording and not busy.
    bool recordingControlsDisabled() const;

    QString microphoneLabel() const;
    QString microphoneSymbol() const;
    QColor microphoneColor() const;

    // Generating and finalizing come before starting here, unlike the status word.
    QString generateButtonTitle() const;
    QString generateButtonHelp() const;

    // The faint disc under the bar's controls: white at 10 % on dark; on
    // light, where white would not show, black at 5 %. Stronger when hovered.
    static QColor controlFill(bool hovered);
    // The platform's orange and red, which the palette does not name.
    static QColor systemOrange();
    static QColor systemRed();
};
