#pragma once

class RecordingViewModel;

// Generate notes: finishes the running meeting with AI notes. The floating
// bar's capsule and the Recording menu's Generate Notes both run this one
// action. A meeting that is already finishing is left alone, so a second press
// never starts a second finish (and a second round of generation).
namespace GenerateNotesAction {
// Exactly while the bar's button is enabled: the meeting is paused and is not
// starting or finishing.
bool canRun(const RecordingViewModel& session);
void run(RecordingViewModel& session);
} // namespace GenerateNotesAction
