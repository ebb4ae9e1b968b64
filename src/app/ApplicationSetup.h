#pragma once

// What the program sets up once before its services and window: its names
// (the sound-server connection is named after it), the symbol theme and the
// popups a screen reader finds.
// Call after the QApplication exists, before the CompositionRoot.
namespace ApplicationSetup {
void prepare();
}
