#pragma once

class RecordingViewModel;

// Ending the application from a menu, the tray or the desktop: a meeting still
// recording, or finishing after its stop, is saved first, with its last
// chunk's words (RecordingViewModel::finishBeforeQuit). When that save fails
// the application stays open with the meeting, and the session says why.
// Main thread only.
namespace ApplicationQuit {
void request(RecordingViewModel& session);
}
