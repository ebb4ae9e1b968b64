#pragma once

#include <QString>

// Text lengths as the user sees them: an emoji with its modifiers, or a letter
// with its combining marks, counts once.
namespace Graphemes {
qsizetype count(const QString& text);
} // namespace Graphemes
