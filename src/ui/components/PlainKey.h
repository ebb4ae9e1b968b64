#pragma once

class QKeyEvent;

// Keys as the user means them: keypad Enter is Return, and the keypad flag is
// no modifier.
namespace PlainKey {
// The key was pressed without a modifier.
bool isUnmodified(const QKeyEvent& key);
// Return or keypad Enter, without a modifier.
bool isReturn(const QKeyEvent& key);
} // namespace PlainKey
