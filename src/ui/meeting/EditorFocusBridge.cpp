/*
 * Gives an editor the keyboard focus once per change of trigger, through a zero-delay timer that
 * dies with the editor.
 */
#include "EditorFocusBridge.h"

#include <QTimer>

void EditorFocusBridge::update(const std::optional<QUuid>& trigger) {
    if (trigger == m_lastTrigger)
        return;
    m_lastTrigger = trigger;
    if (!trigger || !m_editor)
        return;
    QTimer::singleShot(0, m_editor, [editor = m_editor] {
        if (editor)
            editor->setFocus(Qt::OtherFocusReason);
    });
}
