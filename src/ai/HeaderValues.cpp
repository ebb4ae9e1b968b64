/*
 * Looks for Unicode control characters, such as carriage return, line feed, tab or NUL; empty text
 * has none.
 */
#include "HeaderValues.h"

#include <algorithm>

namespace HeaderValues {

bool hasControlCharacters(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace HeaderValues
