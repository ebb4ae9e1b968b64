#pragma once

#include <QString>

// The names of the command bus, declared once and used everywhere through these
// constants. Menu commands, the tray menu, notification actions and the screens
// talk to each other only through them.
namespace CommandNames {
inline const QString StartNewRecording = QStringLiteral("StartNewRecording");
inline const QString StartRecordingCommand = QStringLiteral("StartRecordingCommand");
inline const QString StopRecordingCommand = QStringLiteral("StopRecordingCommand");
inline const QString OpenActiveMeetingNotes = QStringLiteral("OpenActiveMeetingNotes");
inline const QString SelectMeetingsTab = QStringLiteral("SelectMeetingsTab");
inline const QString SettingsPaneRequested = QStringLiteral("SettingsPaneRequested");
inline const QString SetupDockMenu = QStringLiteral("SetupDockMenu");
inline const QString MeetingNotificationDismissed = QStringLiteral("MeetingNotificationDismissed");
inline const QString ToggleTranscriptCommand = QStringLiteral("ToggleTranscriptCommand");
inline const QString FocusActiveMeetingNotes = QStringLiteral("FocusActiveMeetingNotes");
inline const QString MeetingOpened = QStringLiteral("MeetingOpened");
inline const QString GoBackCommand = QStringLiteral("GoBackCommand");
inline const QString GoForwardCommand = QStringLiteral("GoForwardCommand");
inline const QString OpenSelectedMeetings = QStringLiteral("OpenSelectedMeetings");
inline const QString DeleteSelectedMeetings = QStringLiteral("DeleteSelectedMeetings");
inline const QString APISettingsChanged = QStringLiteral("APISettingsChanged");
inline const QString MeetingStatusChanged = QStringLiteral("MeetingStatusChanged");
inline const QString TranscriptUpdated = QStringLiteral("TranscriptUpdated");
inline const QString NoteCreated = QStringLiteral("NoteCreated");
inline const QString PreparingToResumeMeeting = QStringLiteral("PreparingToResumeMeeting");

// The notification's object travels in the user-info map under this key (a
// QUuid for meeting ids, the raw value text for a settings pane).
inline const QString objectKey = QStringLiteral("object");
} // namespace CommandNames
