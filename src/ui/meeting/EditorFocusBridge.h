#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

// Moves the keyboard focus into an editor when its trigger takes a new value:
// the screen asks for the focus by handing over a fresh UUID. The focus is
// given on the next turn of the event loop, once the editor is on screen.
// An editor shown anew counts its current trigger as new again.
//
// Main thread only.
class EditorFocusBridge {
public:
    explicit EditorFocusBridge(QWidget* editor) : m_editor(editor) {}

    void update(const std::optional<QUuid>& trigger);
    // Forgets the last trigger, as a newly built editor would.
    void reset() { m_lastTrigger.reset(); }

private:
    QPointer<QWidget> m_editor;
    std::optional<QUuid> m_lastTrigger;
};
