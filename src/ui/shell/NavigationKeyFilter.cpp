/*
 * Turns Ctrl+Left and Ctrl+Right anywhere in the application into back and forward commands on the
 * bus. The filter works from construction to destruction, so its owner controls the shortcuts by
 * its lifetime.
 */
#include "NavigationKeyFilter.h"

#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
// Text fields keep these keys for moving by word. A combo box counts when editable; with no focus
// widget the casts yield null and the answer is false.
bool editsText(const QWidget* focus) {
    if (const auto* combo = qobject_cast<const QComboBox*>(focus))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
           qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus);
}
} // namespace

NavigationKeyFilter::NavigationKeyFilter(NotificationCenter& commandBus, QObject* parent)
    : QObject(parent), m_commandBus(commandBus) {
    qApp->installEventFilter(this);
}

NavigationKeyFilter::~NavigationKeyFilter() {
    qApp->removeEventFilter(this);
}

bool NavigationKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaches the filter once per widget it is delivered to; only
    // the first delivery, to the window's focus, counts.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    constexpr auto modifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Masking drops other bits, such as the keypad modifier, while Ctrl+Shift+Left is still left
    // alone.
    if ((key->modifiers() & modifiers) != Qt::ControlModifier)
        return false;
    if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right)
        return false;
    if (editsText(QApplication::focusWidget()))
        return false;
    m_commandBus.post(key->key() == Qt::Key_Left ? CommandNames::GoBackCommand : CommandNames::GoForwardCommand);
    // Consumes the press, so no widget handles it as well.
    return true;
}
