#include "NotesEditor.h"

#include "MarkdownEditorView.h"

#include "ui/components/EmbeddedScrollbarHider.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

NotesEditor::NotesEditor(QWidget* parent, const SingleShotTimer::Factory& timers)
    : RoundedPanel(0.4, 0.15, parent), m_view(new MarkdownEditorView(this, timers)), m_focusBridge(m_view) {
    // Room for a dozen lines, and no more: on a 768-pixel-high screen the
    // meeting screen holds the editor with the AI's status card above it and
    // the floating bar below without scrolling. The text scrolls within.
    setMinimumHeight(320);
    auto* layout = new QVBoxLayout(this);
    // One pixel for the outline the box draws.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_view);
    // Behind the editor: its text scrolls without scroll bars.
    (new EmbeddedScrollbarHider(this))->lower();
    m_view->installEventFilter(this);
}

bool NotesEditor::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    if (watched != m_view || (!press && event->type() != QEvent::ShortcutOverride))
        return RoundedPanel::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (!tab || !(key->modifiers() & Qt::ControlModifier) || (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
        return RoundedPanel::eventFilter(watched, event);
    event->accept();
    if (press)
        focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
    return true;
}

bool NotesEditor::keyboardIsOnAnotherShownControl() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->isVisible() && focus->window() == window() && !isAncestorOf(focus);
}

void NotesEditor::setFocusTrigger(const std::optional<QUuid>& trigger) {
    m_trigger = trigger;
    if (!m_firstTrigger)
        m_firstTrigger = trigger;
    if (isVisible()) {
        m_focusBridge.update(trigger);
        m_servedTrigger = trigger;
    }
}

void NotesEditor::setTheme(const EditorTheme& theme) {
    m_view->setTheme(theme);
}

void NotesEditor::showEvent(QShowEvent* event) {
    RoundedPanel::showEvent(event);
    if (event->spontaneous())
        return;
    // Only a fresh request takes the keyboard from another control on screen.
    const bool standing = m_trigger == m_servedTrigger || (m_firstTrigger && m_trigger == *m_firstTrigger);
    if (standing && keyboardIsOnAnotherShownControl())
        return;
    m_focusBridge.reset();
    m_focusBridge.update(m_trigger);
    m_servedTrigger = m_trigger;
}
