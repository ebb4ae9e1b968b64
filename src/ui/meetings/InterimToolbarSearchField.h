#pragma once

#include <QLineEdit>

#include <functional>

// Stands in for the shared ToolbarSearchField until it lands: a search field
// without a focus ring. Return submits; Escape clears a text and submits, or
// with no text gives up focus; Down gives up focus. Those keys are consumed.
// A focus request takes focus on the next turn and selects the whole text.
class InterimToolbarSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit InterimToolbarSearchField(const QString& placeholder, QWidget* parent = nullptr);

    std::function<void()> onSubmit;
    std::function<void()> onEscapeWhenEmpty;
    std::function<void()> onMoveDown;

    void requestFocus();
    // True from the moment editing begins until it ends.
    bool isActive() const { return hasFocus(); }

signals:
    void activeChanged(bool active);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void giveUpFocus();
    void restyle();

    QAction* m_glass;
};
