#pragma once

class RecordingViewModel;

// Generate notes: finishes the running meeting with AI notes. The floating
// bar's capsule and the Recording menu's Generate Notes both run this one
// action. A meeting that is already finishing is left alone, so a second press
// never starts a second finish (and a second round of generation).
namespace GenerateNotesAction {
// While a meeting records (also paused) and is not yet finishing.
bool canRun(const RecordingViewModel& session);
void run(RecordingViewModel& session);
} // namespace GenerateNotesAction
