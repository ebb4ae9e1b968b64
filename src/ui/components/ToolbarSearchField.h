#pragma once

#include <QLineEdit>

// The search field of a toolbar: a line edit with a search symbol and a clear
// button, with the focus ring while it has the keyboard, that reports the
// whole text on Return rather than searching while the user types.
//
// - Every change of the text is reported by textChanged; Return reports
//   submitted().
// - Escape with text empties the field, keeps the focus and reports
//   submitted(); Escape in the empty field gives up the focus and reports
//   escapedWhenEmpty().
// - The Down arrow gives up the focus and reports movedDown(); Down with a
//   modifier is left to the line edit.
// - isEditing() is true from the moment editing begins until it ends.
//
// Main thread only.
class ToolbarSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit ToolbarSearchField(const QString& placeholder, QWidget* parent = nullptr);

    // Writes the text only when it differs, so cursor and selection survive an equal one.
    void updateText(const QString& text);
    // On the next turn of the event loop: takes the focus (when the field is in
    // a window), selects the whole text and reports editing.
    void requestFocus();
    bool isEditing() const { return m_isEditing; }

signals:
    void submitted();
    void escapedWhenEmpty();
    void movedDown();
    void editingChanged(bool editing);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setEditing(bool editing);
    void restyle();

    QAction* m_clear;
    bool m_isEditing = false;
};
