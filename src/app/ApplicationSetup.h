#pragma once

// What the program sets up once before its services and window: its names,
// the symbol theme, and light or dark as the desktop says.
// Call after the QApplication exists, before the CompositionRoot.
namespace ApplicationSetup {
void prepare();
}
