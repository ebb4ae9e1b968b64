#pragma once

class QEvent;
class QWidget;

// What a button that keeps the keyboard while it is disabled does, for the
// template below.
namespace DisabledButtonFocus {
// True while `button` holds the keyboard and has just been disabled, on screen:
// Qt is about to hand the focus to the next control, and it stays instead.
bool staysOn(const QWidget& button);
// Takes the keys that would press `button` (Return, Enter, Space) while it
// holds the keyboard disabled, so no window shortcut runs in its place. True
// when the event is done with.
bool takesPressKey(const QWidget& button, QEvent* event);
} // namespace DisabledButtonFocus

// A button that disables itself while its work runs and keeps the keyboard
// meanwhile, so it has it again once it is enabled. Qt would hand the focus
// to the next control, selecting a field's text there, which the next Space
// would replace. While disabled it shows where the keyboard is, ignores the
// keys that press it, and Tab moves on from it as from any control. Hidden,
// or with its container disabled, it gives the focus up as any control does.
// Main thread only.
template <class Button> class FocusKeepingButton : public Button {
public:
    using Button::Button;

protected:
    bool focusNextPrevChild(bool next) override {
        return DisabledButtonFocus::staysOn(*this) || Button::focusNextPrevChild(next);
    }
    bool event(QEvent* event) override {
        return DisabledButtonFocus::takesPressKey(*this, event) || Button::event(event);
    }
};
