#pragma once

#include <QString>

// The folders the system names, resolved from the environment at each call so
// that tests can point HOME and the XDG variables at temporary folders.
namespace Paths {

// The current user's home folder.
QString homeDirectory();
// "Documents" inside the home folder.
QString homeDocumentsDirectory();
// The desktop's own documents folder (XDG_DOCUMENTS_DIR, usually ~/Documents).
QString userDocumentsDirectory();
// The folder for temporary files.
QString temporaryDirectory();
// The application's configuration folder ($XDG_CONFIG_HOME/BrindleQuorum).
QString configDirectory();

} // namespace Paths
