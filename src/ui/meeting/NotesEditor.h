#pragma once

#include "EditorFocusBridge.h"
#include "RoundedPanel.h"

#include "platform/SingleShotTimer.h"

#include <QUuid>

#include <optional>

class EditorTheme;
class MarkdownEditorView;

// One notes editor of the meeting screen: the Markdown editor without scroll
// bars in a rounded box at least 400 pixels high, with the focus bridge that
// puts the keyboard focus into it when its focus trigger changes (and when it
// is shown while it has one, unless the keyboard is on another control still
// on screen, such as the tab switch whose arrows chose this tab). Tab types a
// tab in it; Ctrl+Tab and Ctrl+Shift+Tab move the focus out.
class NotesEditor : public RoundedPanel {
    Q_OBJECT
public:
    // `timers` runs the editor's delay before it takes a text from outside.
    explicit NotesEditor(QWidget* parent = nullptr, const SingleShotTimer::Factory& timers = SingleShotTimer::system());

    MarkdownEditorView& view() const { return *m_view; }
    void setFocusTrigger(const std::optional<QUuid>& trigger);
    void setTheme(const EditorTheme& theme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool keyboardIsOnAnotherShownControl() const;

    MarkdownEditorView* m_view;
    EditorFocusBridge m_focusBridge;
    std::optional<QUuid> m_trigger;
    // The screen's standing request it was built with, and the last one that moved the focus.
    std::optional<std::optional<QUuid>> m_firstTrigger;
    std::optional<QUuid> m_servedTrigger;
};
