#pragma once

#include "platform/Error.h"

#include <QString>

// Putting a downloaded model folder where the recognizer looks for it.
namespace ModelFolder {

// Moves `downloaded` to `expected`. A model already at `expected` stays usable
// until the new one is complete beside it; then the two are swapped and the old
// one removed. Any thread.
Result<void> install(const QString& downloaded, const QString& expected);

} // namespace ModelFolder
