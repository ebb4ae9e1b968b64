#include "NotesEditor.h"

#include "InterimEmbeddedScrollbarHider.h"
#include "MarkdownEditorView.h"

#include <QShowEvent>
#include <QVBoxLayout>

NotesEditor::NotesEditor(QWidget* parent, const SingleShotTimer::Factory& timers)
    : RoundedPanel(0.4, 0.15, parent), m_view(new MarkdownEditorView(this, timers)), m_focusBridge(m_view) {
    setMinimumHeight(400);
    auto* layout = new QVBoxLayout(this);
    // One pixel for the outline the box draws.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_view);
    InterimEmbeddedScrollbarHider::hideScrollbars(*m_view);
}

void NotesEditor::setFocusTrigger(const std::optional<QUuid>& trigger) {
    m_trigger = trigger;
    if (isVisible())
        m_focusBridge.update(trigger);
}

void NotesEditor::setTheme(const EditorTheme& theme) {
    m_view->setTheme(theme);
}

void NotesEditor::showEvent(QShowEvent* event) {
    RoundedPanel::showEvent(event);
    if (event->spontaneous())
        return;
    m_focusBridge.reset();
    m_focusBridge.update(m_trigger);
}
