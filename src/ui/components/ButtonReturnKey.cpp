/*
 * Accepting the ShortcutOverride makes Qt deliver Return to the button as a key press, which then
 * clicks it once: auto-repeats are consumed without a click.
 */
#include "ButtonReturnKey.h"

#include "PlainKey.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace ButtonReturnKey {

bool handle(QAbstractButton& button, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!PlainKey::isReturn(*key) || !button.hasFocus() || !button.isEnabled())
        return false;
    event->accept();
    if (press && !key->isAutoRepeat())
        button.click();
    return true;
}

} // namespace ButtonReturnKey
