#pragma once

#include <QString>

#include <optional>

// The session's state as the meeting screen reads it for its meeting.
struct MeetingPhase {
    // The session carries the screen's meeting.
    bool active = false;
    // The session's flags, whichever meeting it carries.
    bool recording = false;
    bool waitingForTranscription = false;
    bool generating = false;
    // The session's AI summary is not blank.
    bool hasSummary = false;
    // The screen's saved meeting gains the words of chunks an earlier run
    // of the program left untranscribed.
    bool beingCompleted = false;
    // The session's finish was asked to write the meeting's AI notes.
    bool notesAsked = false;
    // The meeting's words wait for its transcription model (TranscriptionHold).
    bool wordsHeld = false;
    // The session holds the meeting stopped and unsaved, its save having
    // failed: the screen shows it as a meeting not running (every tab, the
    // words it holds, Resume Recording), though it stays the active one.
    bool leftUnsaved = false;

    // The status card's headline and progress line: while the session
    // generates this meeting's notes, or waits for its transcript's last
    // results (or, its words held, only saves it), or while the meeting is
    // being completed; none otherwise.
    struct StatusTexts {
        QString title;
        QString progress;
    };
    std::optional<StatusTexts> statusTexts(const QString& generationProgress) const;
};
