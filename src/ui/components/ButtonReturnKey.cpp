#include "ButtonReturnKey.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace ButtonReturnKey {

bool handle(QAbstractButton& button, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keypad flag is no modifier: keypad Enter counts as Return.
    if (!isReturn || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !button.hasFocus() ||
        !button.isEnabled())
        return false;
    event->accept();
    if (press && !key->isAutoRepeat())
        button.click();
    return true;
}

} // namespace ButtonReturnKey
