#include "FocusKeepingButton.h"

#include "PlainKey.h"

#include <QKeyEvent>
#include <QWidget>

namespace DisabledButtonFocus {

// Qt hands the focus on from the focused control it disables, and from one
// it hides (then no longer visible) or moves Tab from (then enabled).
bool staysOn(const QWidget& button) {
    return !button.isEnabled() && button.hasFocus() && button.isVisible();
}

bool takesPressKey(const QWidget& button, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress &&
        event->type() != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool pressKey =
        PlainKey::isReturn(*key) || (key->key() == Qt::Key_Space && PlainKey::isUnmodified(*key));
    if (!pressKey || !staysOn(button))
        return false;
    event->accept();
    return true;
}

} // namespace DisabledButtonFocus
