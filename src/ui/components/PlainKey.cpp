/*
 * Tests key events for unmodified presses, masking out the keypad flag before the modifiers are
 * compared.
 */
#include "PlainKey.h"

#include <QKeyEvent>

namespace PlainKey {

bool isUnmodified(const QKeyEvent& key) {
    return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isReturn(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && isUnmodified(key);
}

} // namespace PlainKey
