#pragma once

// What the program sets up once before its window: its names, the symbol
// theme, light or dark as the desktop says, the speech engine behind the
// shared recognizers and the dialog for meeting detection's alert.
// Call after the QApplication exists, before the AppController.
namespace ApplicationSetup {
void prepare();
}
