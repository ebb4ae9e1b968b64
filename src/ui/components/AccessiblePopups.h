#pragma once

// Lets a screen reader find the application's open popups (menus, the
// transcript overlay) among its windows. Qt leaves popup windows out of the
// application's children, so a reader walking down from the application never
// meets them. Install once, after the QApplication exists. Main thread only.
namespace AccessiblePopups {
void install();
} // namespace AccessiblePopups
