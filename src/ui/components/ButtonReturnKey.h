#pragma once

class QAbstractButton;
class QEvent;

// Return (or keypad Enter) presses the button that has the keyboard focus, as
// Space does. Qt gives Return only to a dialog's default button, and a
// window's Return shortcut would otherwise take the key from the focused one.
namespace ButtonReturnKey {
// Handles an event meant for `button`: claims Return ahead of the window's
// shortcuts and clicks the button when the key is pressed. True when the event
// was that Return and is done with.
bool handle(QAbstractButton& button, QEvent* event);
} // namespace ButtonReturnKey
